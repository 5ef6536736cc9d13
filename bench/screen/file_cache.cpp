#include "file_cache.h"

#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw::bench::screen {

Residency residency(const std::vector<std::string>& files) {
    Residency r;
    const long page = sysconf(_SC_PAGESIZE);
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* map = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) {
                // Rounded up, since a partly filled last page counts too: 4097 bytes on 4096-byte
                // pages make 2.
                const std::size_t pages = std::size_t((st.st_size + page - 1) / page);
                std::vector<unsigned char> in(pages);
                if (mincore(map, std::size_t(st.st_size), in.data()) == 0) {
                    r.pages += static_cast<long long>(pages);
                    for (const unsigned char c : in) {
                        // Only the lowest bit of mincore's byte says whether the page is resident.
                        r.resident += c & 1;
                    }
                }
                munmap(map, std::size_t(st.st_size));
            }
        }
        ::close(fd);
    }
    return r;
}

std::string evict(const std::vector<std::string>& files, bool dropAll) {
    // Everything written so far on the disk first: a dirty page stays in the cache whatever it
    // is told, and the system writing back meanwhile (a catalogue just copied) would be timed
    // as the start-up's.
    sync();
    if (dropAll && geteuid() == 0) {
        std::ofstream drop("/proc/sys/vm/drop_caches");
        if (drop << "3\n" << std::flush) {
            return "drop_caches";
        }
    }
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        fdatasync(fd); // dirty pages cannot be dropped
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return "fadvise";
}

} // namespace cw::bench::screen

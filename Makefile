# The two commands for a newcomer: `make run` and `make test`.
# Each target first installs the Debian packages it needs (scripts/setup-deps.sh names the sets).
JOBS ?= $(shell nproc)

.PHONY: run test test-asan test-tsan bench deb clean check-display

# The program alone, without the test suite (a build of the same folder as `make test`, so
# neither rebuilds what the other built). Without a display it says so before anything is built.
run: check-display
	./scripts/setup-deps.sh run
	cmake --preset run
	cmake --build --preset run -j $(JOBS)
	./build/bin/cratewise

test:
	./scripts/setup-deps.sh test
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan:
	./scripts/setup-deps.sh ci
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# TSAN_TESTS narrows the run with ctest's own options, e.g. TSAN_TESTS='-L store'. Three
# tests are left out: each starts a program with QProcess before our threads share a mutex,
# and from then on ThreadSanitizer no longer sees the main thread take its mutexes, so it
# reports data they guard (the import's batch queue, the PDF writer's wait for its parts). A
# ten-line program that runs one QProcess before the same import shows the same; Qt starts the
# child outside ThreadSanitizer's view, sharing the parent's memory until it executes.
TSAN_TESTS ?= -E 'CsvRoundTripTest|CupsPrintTest.AReportPrints|ClosingNoticeTest.TheCommandLine'
test-tsan:
	./scripts/setup-deps.sh ci
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS) $(TSAN_TESTS)

bench:
	./scripts/setup-deps.sh ci
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./bench/run-all.sh build-release

# A Debian package of an optimised build installed under /usr, in build-deb/package/. The
# compiler and linker take Debian's hardening flags, as a package built by dpkg would.
deb: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
# Reproducible: the package's dates are the last commit's, so two builds give the same bytes.
deb: export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
deb:
	./scripts/setup-deps.sh run
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" cmake --preset deb
	cmake --build --preset deb -j $(JOBS)
	cpack --preset deb

check-display:
	@./scripts/check-display.sh "make run"

clean:
	rm -rf build build-asan build-tsan build-release build-fuzz build-deb

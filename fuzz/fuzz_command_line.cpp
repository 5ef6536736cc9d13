// libFuzzer target for the program's command-line parser: ours, the import's and export's
// and Qt's options in every spelling.
//
// Input: the arguments, separated by NUL bytes, as UTF-8. Checked:
//   - no crash, no undefined behaviour, no exception;
//   - a refusal says why, and nothing else does;
//   - what Qt is handed begins with one of its options in the one form Qt reads (the rest
//     is checked by the round trip below);
//   - a transfer has its kind, its file and the one catalogue path;
//   - the window's form parses back to itself: its Qt options and "--" with its catalogue
//     give the same catalogue and the same Qt options.

#include "app/command_line.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "fuzz_command_line: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList args =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QChar(u'\0'));
    using Action = cw::CommandLine::Action;
    const cw::CommandLine c = cw::parseCommandLine(args);
    if ((c.action == Action::Refuse) != !c.error.isEmpty()) {
        failed("a refusal without a reason, or a reason without a refusal");
    }
    if (c.action == Action::Refuse || c.action == Action::ShowHelp ||
        c.action == Action::ShowVersion) {
        return 0;
    }
    if (!c.qtArguments.isEmpty()) {
        const QString& first = c.qtArguments.first();
        if (!first.startsWith(QLatin1Char('-')) || first.startsWith(QLatin1String("--")) ||
            first.contains(QLatin1Char('='))) {
            failed("Qt is handed something that is not one of its options");
        }
    }
    if (!QDir::isAbsolutePath(c.catalogue)) {
        failed("the catalogue's path is not absolute");
    }
    if (c.action == Action::Transfer) {
        if (c.transfer.kind == cw::TransferRequest::Kind::None || c.transfer.file.isEmpty() ||
            c.transfer.catalogue != c.catalogue) {
            failed("a transfer without its kind, its file or the catalogue");
        }
        return 0;
    }
    const cw::CommandLine again =
        cw::parseCommandLine(c.qtArguments + QStringList{QStringLiteral("--"), c.catalogue});
    if (again.action != Action::OpenWindow || again.catalogue != c.catalogue ||
        again.qtArguments != c.qtArguments) {
        failed("the window's form does not parse back to itself");
    }
    return 0;
}

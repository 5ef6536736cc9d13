#include "app/command_line.h"

#include "store/catalogue_schema.h"

#include <QCommandLineParser>

namespace cw {
namespace {

const QString kVersion = QStringLiteral("version");
const QString kHelp = QStringLiteral("help");
const QString kImport = QStringLiteral("import");
const QString kExport = QStringLiteral("export");
const QString kDryRun = QStringLiteral("dry-run");
const QString kSkipRefused = QStringLiteral("skip-refused");
const QString kShortenLong = QStringLiteral("shorten-long");
const QString kEncoding = QStringLiteral("encoding");
const QString kForSpreadsheet = QStringLiteral("for-spreadsheet");

CommandLine refuse(const QString& error) {
    CommandLine c;
    c.action = CommandLine::Action::Refuse;
    c.error = error;
    return c;
}

} // namespace

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    return args;
}

QString programVersion() {
    return QStringLiteral(CW_VERSION);
}

QString versionText() {
    return QStringLiteral("Cratewise %1").arg(programVersion());
}

QString helpText() {
    return QStringLiteral(
               "Usage: cratewise [OPTION]\n"
               "Keeps a catalogue of a music collection, one album at a time.\n"
               "\n"
               "With no option, opens the catalogue \"%1\" of the current folder in the\n"
               "window, and creates it there on the first start.\n"
               "\n"
               "  --import FILE.csv   add the albums of a CSV file to the catalogue\n"
               "    --dry-run         with --import: check the file and store nothing\n"
               "    --skip-refused    with --import: store the accepted rows even when\n"
               "                      others are refused\n"
               "    --shorten-long    with --import: take rows with values longer than\n"
               "                      their field, those values shortened to fit\n"
               "    --encoding NAME   with --import: read a file that is not UTF-8 as\n"
               "                      windows-1252, latin-1 or utf-8\n"
               "  --export FILE.csv   write every album of the catalogue to a CSV file\n"
               "    --for-spreadsheet with --export: an apostrophe before values a\n"
               "                      spreadsheet would run as formulas\n"
               "  --help              show this help and exit\n"
               "  --version           show the version and exit\n")
        .arg(QLatin1String(kCatalogueFileName));
}

CommandLine parseCommandLine(const QStringList& args) {
    QCommandLineParser parser;
    // One dash or two: "-help" is "--help", never "-h -e -l -p".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(kVersion));
    parser.addOption(QCommandLineOption(kImport, QString(), QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(kExport, QString(), QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(kDryRun));
    parser.addOption(QCommandLineOption(kSkipRefused));
    parser.addOption(QCommandLineOption(kShortenLong));
    parser.addOption(QCommandLineOption(kEncoding, QString(), QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(kForSpreadsheet));

    // The parser wants the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("cratewise")} + args)) {
        return refuse(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(kHelp)) {
        CommandLine c;
        c.action = CommandLine::Action::ShowHelp;
        return c;
    }
    if (parser.isSet(kVersion)) {
        CommandLine c;
        c.action = CommandLine::Action::ShowVersion;
        return c;
    }
    const bool importing = parser.isSet(kImport);
    const bool exporting = parser.isSet(kExport);
    if (importing && exporting) {
        return refuse(QStringLiteral("--import and --export cannot be given together."));
    }
    if (!importing) {
        for (const QString& option : {kDryRun, kSkipRefused, kShortenLong, kEncoding}) {
            if (parser.isSet(option)) {
                return refuse(QStringLiteral("--%1 goes with --import.").arg(option));
            }
        }
    }
    if (!exporting && parser.isSet(kForSpreadsheet)) {
        return refuse(QStringLiteral("--%1 goes with --export.").arg(kForSpreadsheet));
    }
    if ((importing && parser.values(kImport).size() > 1) ||
        (exporting && parser.values(kExport).size() > 1)) {
        return refuse(QStringLiteral("one file at a time: --%1 is given more than once.")
                          .arg(importing ? kImport : kExport));
    }
    if (importing || exporting) {
        const QString file = parser.value(importing ? kImport : kExport);
        if (file.isEmpty()) {
            return refuse(
                QStringLiteral("--%1 needs a file name.").arg(importing ? kImport : kExport));
        }
        CommandLine c;
        c.action = CommandLine::Action::Transfer;
        c.arguments = args;
        c.transferOption = importing ? QStringLiteral("--import") : QStringLiteral("--export");
        return c;
    }
    return CommandLine{};
}

} // namespace cw

/*
 * Turns the program's arguments into one CommandLine: open the window, print the help or version,
 * run a transfer, or refuse with a reason. A single pass looks each option up in three tables;
 * Qt's options are copied out, while a transfer option changes the request through its own apply
 * function. Whether an option suits the chosen transfer, and whether the catalogue's name will do,
 * is judged after the pass. The first broken rule ends the parse and drops what was read before
 * it. The help text is built from the same transfer table that the parser searches.
 */
#include "app/command_line.h"

#include "store/catalogue_schema.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace cw {
namespace {

using Kind = TransferRequest::Kind;

// Qt's standard options (QGuiApplication, QApplication and the X11 platform's), handed to
// Qt as it reads them: one dash, the value as the next argument.
struct QtOption {
    const char* name;
    // Decides whether the parser takes the next argument as the value: were style marked false,
    // "-style Fusion" would leave Fusion to be read as the catalogue's name.
    bool takesValue;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},
    QtOption{"session", true},
    QtOption{"style", true},
    QtOption{"stylesheet", true},
    QtOption{"display", true},
    QtOption{"geometry", true},
    QtOption{"name", true},
    QtOption{"title", true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
};

enum class Own { Help, Version };
struct OwnOption {
    const char* name;
    Own what;
};
constexpr std::array kOwnOptions{OwnOption{"help", Own::Help}, OwnOption{"h", Own::Help},
                                 OwnOption{"version", Own::Version}};

CommandLine refuse(const QString& error) {
    CommandLine c;
    c.action = CommandLine::Action::Refuse;
    c.error = error;
    return c;
}

// Any kind but Import comes out as --export, so None must not be passed; the parser asks only for
// options whose goesWith is set.
const char* kindOption(Kind kind) {
    return kind == Kind::Import ? "--import" : "--export";
}

// What an option's name stands for; at most one of the three is set.
struct Found {
    const OwnOption* own = nullptr;
    const TransferOption* transfer = nullptr;
    const QtOption* qt = nullptr;
    bool takesValue() const { return (transfer && transfer->valueName) || (qt && qt->takesValue); }
};

// Names match exactly, case included. The result points into the tables, and the parser keeps some
// of those pointers until its last checks, so transferOptions() has to return a list that outlives
// the parse.
Found find(const QString& name) {
    Found f;
    for (const OwnOption& o : kOwnOptions) {
        if (name == QLatin1String(o.name)) {
            f.own = &o;
        }
    }
    for (const TransferOption& o : transferOptions()) {
        if (name == QLatin1String(o.name)) {
            f.transfer = &o;
        }
    }
    for (const QtOption& o : kQtOptions) {
        if (name == QLatin1String(o.name)) {
            f.qt = &o;
        }
    }
    return f;
}

QString absoluteCatalogue(const QString& given) {
    return QDir::current().absoluteFilePath(given.isEmpty() ? QLatin1String(kCatalogueFileName)
                                                            : given);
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
    QString text =
        QStringLiteral("Usage: cratewise [OPTION]... [FILE.cwf]\n"
                       "Keeps a catalogue of a music collection, one album at a time.\n"
                       "\n"
                       "Opens the catalogue FILE.cwf in the window (a new one is made there\n"
                       "when it does not exist yet); with no FILE, the catalogue \"%1\"\n"
                       "of the current folder. A catalogue already open in a Cratewise window\n"
                       "of yours is brought to the front instead. The import and export work\n"
                       "on the same catalogue, with no window.\n"
                       "\n")
            .arg(QLatin1String(kCatalogueFileName));
    // Each option's help beside it, continued under itself; the options that go with
    // another are indented under it.
    for (const TransferOption& o : transferOptions()) {
        QString head = QStringLiteral("  %1--%2")
                           .arg(o.goesWith == Kind::None ? QString() : QStringLiteral("  "),
                                QLatin1String(o.name));
        if (o.valueName) {
            head += QLatin1Char(' ') + QLatin1String(o.valueName);
        }
        const QStringList lines = QString::fromUtf8(o.help).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString left = i == 0 ? head : QString();
            // "  --help" is 8 characters, so it gets 15 blanks to reach 23, and one more puts its
            // help in column 25. A head longer than 23 is not cut; it pushes its line to the
            // right.
            text += left.leftJustified(23) + QLatin1Char(' ') + lines[i] + QLatin1Char('\n');
        }
    }
    const std::pair<const char*, const char*> own[] = {{"--help", "show this help and exit"},
                                                       {"--version", "show the version and exit"}};
    for (const auto& [option, help] : own) {
        text += (QStringLiteral("  ") + QLatin1String(option)).leftJustified(23) +
                QLatin1Char(' ') + QLatin1String(help) + QLatin1Char('\n');
    }
    text += QStringLiteral("\n"
                           "Qt's standard options (-platform, -style, -reverse, -session,\n"
                           "-display, -name and the others) are passed to Qt.\n");
    return text;
}

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine c;
    std::optional<Own> own;
    QString catalogue;
    std::set<QString> given;
    std::vector<const TransferOption*> dependent; // the options that go with one kind
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone dash counts as a name, as does everything after "--", so a catalogue called
        // "-old.cwf" can be given.
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            if (!catalogue.isEmpty()) {
                return refuse(QStringLiteral("one catalogue at a time: '%1' and '%2' are given.")
                                  .arg(catalogue, arg));
            }
            // An empty catalogue string means "none given" here and after the loop, so an empty
            // argument let through would select the default catalogue.
            if (arg.isEmpty()) {
                return refuse(QStringLiteral("an empty argument is not a catalogue's name."));
            }
            catalogue = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // One dash or two: "-import" is "--import", never "-i -m -p ...".
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        std::optional<QString> value;
        // Only the first '=' splits: "--style=a=b" gives style and "a=b". After "--import=" the
        // value is present but empty, so the next argument is not taken in its place.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        const Found found = find(name);
        if (!found.own && !found.transfer && !found.qt) {
            return refuse(QStringLiteral("Unknown option '%1'.").arg(name));
        }
        if (!found.takesValue() && value) {
            return refuse(QStringLiteral("--%1 takes no value.").arg(name));
        }
        if (found.takesValue() && !value) {
            if (i + 1 >= args.size()) {
                return refuse(QStringLiteral("--%1 needs a value (%2).")
                                  .arg(name, found.transfer
                                                 ? QLatin1String(found.transfer->valueName)
                                                 : QLatin1String("see Qt's options")));
            }
            // Takes the next argument even if it starts with a dash, and moves i past it so the
            // loop does not read it again.
            value = args[++i];
        }
        if (found.qt) {
            // Either spelling leaves in Qt's form: "--platform=offscreen" becomes "-platform" and
            // "offscreen".
            c.qtArguments << QLatin1Char('-') + name;
            if (value) {
                c.qtArguments << *value;
            }
            continue;
        }
        if (found.own) {
            // --help wins over --version, whichever comes first.
            own = own == Own::Help ? Own::Help : found.own->what;
            continue;
        }
        const TransferOption& option = *found.transfer;
        if (given.count(name) != 0) {
            return refuse(
                option.goesWith == Kind::None
                    ? QStringLiteral("one file at a time: --%1 is given more than once.").arg(name)
                    : QStringLiteral("--%1 is given more than once.").arg(name));
        }
        given.insert(name);
        if (option.valueName && value->isEmpty()) {
            return refuse(QStringLiteral("--%1 needs a %2.")
                              .arg(name, option.goesWith == Kind::None
                                             ? QStringLiteral("file name")
                                             : QLatin1String(option.valueName)));
        }
        // The transfer may be named later on the line, as in "--dry-run --import albums", so the
        // match has to wait until the loop is over.
        if (option.goesWith != Kind::None) {
            dependent.push_back(&option);
        } else if (c.transfer.kind != Kind::None) {
            return refuse(QStringLiteral("--import and --export cannot be given together."));
        }
        // Within this loop only apply can set c.transfer.kind, so the test above must come first,
        // while the kind still shows an earlier choice. An option that takes no value hands apply
        // a null string.
        option.apply(c.transfer, value.value_or(QString()));
    }
    // Reached only when the loop refused nothing, so "--help --bogus" is refused; but it comes
    // before the checks below, so "--help --dry-run" shows the help.
    if (own) {
        c.action =
            *own == Own::Help ? CommandLine::Action::ShowHelp : CommandLine::Action::ShowVersion;
        return c;
    }
    // With no transfer named the kind is still None, which differs from every goesWith collected
    // here, so "--dry-run" alone is refused too.
    for (const TransferOption* option : dependent) {
        if (c.transfer.kind != option->goesWith) {
            return refuse(
                QStringLiteral("--%1 goes with %2.")
                    .arg(QLatin1String(option->name), QLatin1String(kindOption(option->goesWith))));
        }
    }
    c.catalogue = absoluteCatalogue(catalogue);
    // A missing file passes only under a .cwf name, in either case: "jazz.CWF" may be new, but a
    // missing "jazz" is refused, which stops a stray word from becoming a new catalogue. An
    // existing file passes under any name, and the default catalogue skips the test.
    if (!catalogue.isEmpty() && !QFileInfo::exists(c.catalogue) &&
        !catalogue.endsWith(QLatin1String(".cwf"), Qt::CaseInsensitive)) {
        return refuse(QStringLiteral("there is no catalogue '%1'; a new catalogue's name ends "
                                     "in .cwf.")
                          .arg(catalogue));
    }
    // The request gets its copy of the path only now that it is absolute and accepted. With no
    // kind chosen, action keeps its default, OpenWindow.
    if (c.transfer.kind != Kind::None) {
        c.action = CommandLine::Action::Transfer;
        c.transfer.catalogue = c.catalogue;
    }
    return c;
}

} // namespace cw

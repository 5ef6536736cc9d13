/*
 * Turns the text of a report definition, lines of "key: value", into a ReportDefinition or into
 * one problem with its line number. loadReportDefinition reads the file and hands its bytes to
 * parseReportDefinition, which runs a fresh Parser over them. The parser applies each line as it
 * comes, noting the keys seen and the lines of the group keys; finish() then checks what depends
 * on several lines and fills in defaults. The first error ends the parse: fail() throws a Failure,
 * which parseReportDefinition catches and returns as a value.
 */
#include "reports/report_definition.h"

#include "store/bounded_file_read.h"

#include <QStringDecoder>
#include <QStringList>
#include <initializer_list>
#include <set>

namespace cw {
namespace {

// A new key needs an entry in kKeys, or no line can name it, and a case in Parser::apply, or its
// value is dropped.
enum class Key {
    Format,
    Title,
    Sort,
    Group,
    GroupHeader,
    GroupFooter,
    Column,
    PageHeader,
    PageFooter,
    ReportFooter,
    Empty
};

struct KeyName {
    const char* name;
    Key key;
};

// Read both ways: parseLine looks a name up without regard to case, and nameOf goes back from a
// key to the spelling used in messages.
constexpr KeyName kKeys[] = {
    {"format", Key::Format},
    {"title", Key::Title},
    {"sort", Key::Sort},
    {"group", Key::Group},
    {"group-header", Key::GroupHeader},
    {"group-footer", Key::GroupFooter},
    {"column", Key::Column},
    {"page-header", Key::PageHeader},
    {"page-footer", Key::PageFooter},
    {"report-footer", Key::ReportFooter},
    {"empty", Key::Empty},
};

constexpr int kMaxTitleLength = 200;

const char* nameOf(Key k) {
    for (const KeyName& n : kKeys) {
        if (n.key == k) {
            return n.name;
        }
    }
    return "";
}

// Thrown inside the parser only; parseReportDefinition turns it into a problem.
struct Failure {
    DefinitionProblem problem;
};

[[noreturn]] void fail(int line, const QString& what) {
    throw Failure{DefinitionProblem{line, what}};
}

QString quoted(QStringView s) {
    return QLatin1Char('"') + s.toString() + QLatin1Char('"');
}

QString knownFieldList() {
    QStringList names;
    for (const FieldDef& f : kFields) {
        names << QString::fromLatin1(f.name);
    }
    return names.join(QStringLiteral(", "));
}

Field requireField(QStringView name, int line) {
    // An empty name comes from an empty part of a longer value, such as the middle of "a,,b" in a
    // sort list.
    if (name.isEmpty()) {
        fail(line, QStringLiteral("a field name is missing"));
    }
    const std::optional<Field> f = fieldByName(name);
    if (!f) {
        fail(line, QStringLiteral("unknown field %1; the fields are %2")
                       .arg(quoted(name), knownFieldList()));
    }
    return *f;
}

// Turns the error text of parseTemplateText into a Failure at this line, so callers get a usable
// template or do not continue.
TemplateText parseTemplate(QStringView text, std::initializer_list<Placeholder> allowed, Key key,
                           int line) {
    QString error;
    std::optional<TemplateText> parsed = parseTemplateText(text, allowed, nameOf(key), &error);
    if (!parsed) {
        fail(line, error);
    }
    return std::move(*parsed);
}

TemplateText parseDefaultTemplate(const char* text, std::initializer_list<Placeholder> allowed,
                                  Key key) {
    return parseTemplate(QString::fromLatin1(text), allowed, key, 0);
}

// Splits a value on "|", each part trimmed.
QList<QStringView> splitParts(QStringView value) {
    // The parts are views into value's text and last only as long as it does. Empty parts are
    // kept: "a | | 40" gives three, the second one empty.
    QList<QStringView> parts;
    for (QStringView part : value.split(QLatin1Char('|'))) {
        parts << part.trimmed();
    }
    return parts;
}

// Holds the state of a single parse. run() moves the definition out at its end, so each text needs
// a new object.
class Parser {
public:
    ReportDefinition run(QByteArrayView text);

private:
    void parseLine(QStringView line);
    void apply(Key key, QStringView value);
    void parseSort(QStringView value);
    void parseColumn(QStringView value);
    void parsePageHeader(QStringView value);
    void finish();

    ReportDefinition def_;
    // Refuses repeated keys, and tells finish() which required keys are missing and which defaults
    // to set.
    std::set<Key> seen_;
    int line_ = 0;
    // Line of "group", kept because its check against the sort fields waits for finish().
    int groupLine_ = 0;
    // First line with a group header or footer; 0 while there is none.
    int groupTextLine_ = 0;
};

ReportDefinition Parser::run(QByteArrayView text) {
    if (text.size() > kMaxDefinitionBytes) {
        fail(0, QStringLiteral("the file is larger than %1 KB").arg(kMaxDefinitionBytes / 1024));
    }
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    qsizetype start = 0;
    // With <= an empty text still gives one blank line, and so does the end of a text that closes
    // with a line break. For the three bytes "a\nb" the lines start at 0 and 2; then end is 3,
    // start becomes 4 and the loop stops.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            end = text.size();
        }
        ++line_;
        QByteArrayView bytes = text.sliced(start, end - start);
        // Drops the one carriage return of a CRLF line end. Any other is left in the line, where
        // parseLine refuses it as a control character.
        if (bytes.endsWith('\r')) {
            bytes.chop(1);
        }
        // Cutting at the newline byte before decoding is sound, since no multi-byte UTF-8 sequence
        // contains it. Decoding line by line ties an error to its line number, and Stateless makes
        // a sequence cut short at the line's end count as an error.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decode(bytes);
        if (decode.hasError()) {
            fail(line_, QStringLiteral("the text is not valid UTF-8"));
        }
        parseLine(decoded);
        start = end + 1;
    }
    finish();
    return std::move(def_);
}

void Parser::parseLine(QStringView line) {
    // Comes before comments are skipped, so a control character in a "#" line is refused too; only
    // the tab passes.
    for (QChar c : line) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) {
            fail(line_, QStringLiteral("the line holds a control character"));
        }
    }
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
        return;
    }
    // Only the first colon separates: "title: A: B" gives the value "A: B".
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        fail(line_, QStringLiteral("expected \"key: value\""));
    }
    const QStringView name = trimmed.first(colon).trimmed();
    const QStringView value = trimmed.sliced(colon + 1).trimmed();
    for (const KeyName& k : kKeys) {
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            const bool first = seen_.insert(k.key).second;
            // "column" is the one key that may repeat, once for each column; it is still recorded,
            // as finish() requires it.
            if (!first && k.key != Key::Column) {
                fail(line_, QStringLiteral("\"%1\" is given twice").arg(QLatin1String(k.name)));
            }
            // An empty value does not select the default: "page-footer:" is an error, while
            // leaving the line out gives the default footer.
            if (value.isEmpty()) {
                fail(line_, QStringLiteral("\"%1\" needs a value").arg(QLatin1String(k.name)));
            }
            apply(k.key, value);
            return;
        }
    }
    fail(line_, QStringLiteral("unknown key %1").arg(quoted(name)));
}

// Stores one key's value, which parseLine has trimmed and found not empty. Keys may come in any
// order, so nothing here relies on another key; such checks belong in finish().
void Parser::apply(Key key, QStringView value) {
    using P = Placeholder;
    switch (key) {
    case Key::Format:
        // Compared as text, so "01" is refused as well.
        if (value != QLatin1String("1")) {
            fail(line_, QStringLiteral("format %1 is not one this version reads (it reads "
                                       "format 1)")
                            .arg(quoted(value)));
        }
        break;
    case Key::Title:
        // The size is in UTF-16 units, so a character outside the Basic Multilingual Plane counts
        // as two.
        if (value.size() > kMaxTitleLength) {
            fail(line_,
                 QStringLiteral("the title is longer than %1 characters").arg(kMaxTitleLength));
        }
        def_.title = value.toString();
        break;
    case Key::Sort:
        parseSort(value);
        break;
    case Key::Group:
        def_.groupField = requireField(value, line_);
        groupLine_ = line_;
        break;
    case Key::GroupHeader: {
        const QList<QStringView> parts = splitParts(value);
        if (parts.size() > 2) {
            fail(line_, QStringLiteral("a group header is \"left part | right part\""));
        }
        // parts[0] exists even without a "|", because splitting always gives at least one part.
        def_.groupHeader = parseTemplate(parts[0], {P::Group, P::Count, P::Albums}, key, line_);
        def_.groupHeaderRight =
            parts.size() == 2 ? parseTemplate(parts[1], {P::Group, P::Count, P::Albums}, key, line_)
                              : TemplateText();
        groupTextLine_ = groupTextLine_ ? groupTextLine_ : line_;
        break;
    }
    case Key::GroupFooter:
        def_.groupFooter = parseTemplate(value, {P::Group, P::Count, P::Albums}, key, line_);
        groupTextLine_ = groupTextLine_ ? groupTextLine_ : line_;
        break;
    case Key::Column:
        parseColumn(value);
        break;
    case Key::PageHeader:
        parsePageHeader(value);
        break;
    case Key::PageFooter:
        def_.pageFooter = parseTemplate(value, {P::Title, P::Date, P::Page, P::Pages}, key, line_);
        break;
    case Key::ReportFooter:
        def_.reportFooter = parseTemplate(value, {P::Title, P::Count, P::Albums}, key, line_);
        break;
    case Key::Empty:
        // No placeholder is allowed, so the text cannot depend on the report's data and is
        // rendered once, here.
        def_.emptyText = parseTemplate(value, {}, key, line_).render({});
        break;
    }
}

void Parser::parseSort(QStringView value) {
    for (QStringView part : value.split(QLatin1Char(','))) {
        const Field f = requireField(part.trimmed(), line_);
        // Looked for before the limit is tested, so a repeated field is reported as repeated even
        // when the list is full.
        for (Field seen : def_.sortFields) {
            if (seen == f) {
                fail(line_, QStringLiteral("the field %1 is sorted on twice")
                                .arg(QLatin1String(kFields.at(size_t(f)).name)));
            }
        }
        if (int(def_.sortFields.size()) == kMaxSortFields) {
            fail(line_, QStringLiteral("at most %1 sort fields").arg(kMaxSortFields));
        }
        def_.sortFields.push_back(f);
    }
}

void Parser::parseColumn(QStringView value) {
    const QList<QStringView> parts = splitParts(value);
    if (parts.size() < 3 || parts.size() > 4) {
        fail(line_, QStringLiteral("a column is \"field | header | width\", optionally followed "
                                   "by \"| left\" or \"| right\""));
    }
    // Tested before the column is added, so exactly kMaxColumns columns are accepted and the next
    // one is refused.
    if (int(def_.columns.size()) == kMaxColumns) {
        fail(line_, QStringLiteral("at most %1 columns").arg(kMaxColumns));
    }
    ReportColumn column;
    column.field = requireField(parts[0], line_);
    column.header = parseTemplate(parts[1], {}, Key::Column, line_).render({});
    bool ok = false;
    const int width = parts[2].toInt(&ok);
    // Both tests are needed: toInt alone would take "+40", which the digit test refuses, while
    // "99999999999" is all digits but overflows an int and leaves ok false.
    bool digits = !parts[2].isEmpty();
    for (QChar c : parts[2]) {
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    if (!ok || !digits || width < kMinColumnWidthMm || width > kMaxColumnWidthMm) {
        fail(line_, QStringLiteral("the width %1 is not a whole number of millimetres from %2 "
                                   "to %3")
                        .arg(quoted(parts[2]))
                        .arg(kMinColumnWidthMm)
                        .arg(kMaxColumnWidthMm));
    }
    column.widthMm = width;
    // Without a fourth part the column keeps the alignment that ReportColumn starts with.
    if (parts.size() == 4) {
        if (parts[3].compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
            column.align = ColumnAlign::Left;
        } else if (parts[3].compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) {
            column.align = ColumnAlign::Right;
        } else {
            fail(line_, QStringLiteral("the alignment %1 is neither \"left\" nor \"right\"")
                            .arg(quoted(parts[3])));
        }
    }
    def_.columns.push_back(column);
}

void Parser::parsePageHeader(QStringView value) {
    using P = Placeholder;
    const QList<QStringView> parts = splitParts(value);
    if (parts.size() > 2) {
        fail(line_, QStringLiteral("a page header is \"left part | right part\""));
    }
    def_.pageHeaderLeft =
        parseTemplate(parts[0], {P::Title, P::Date, P::Page, P::Pages}, Key::PageHeader, line_);
    // A header without a "|" leaves the right side empty. The default date does not fill it, since
    // finish() sets the defaults only when the key is absent altogether.
    def_.pageHeaderRight = parts.size() == 2
                               ? parseTemplate(parts[1], {P::Title, P::Date, P::Page, P::Pages},
                                               Key::PageHeader, line_)
                               : TemplateText();
}

// Runs after the last line, when it is known which keys were given.
void Parser::finish() {
    using P = Placeholder;
    for (Key required : {Key::Format, Key::Title, Key::Sort, Key::Column}) {
        if (!seen_.count(required)) {
            fail(0,
                 QStringLiteral("the key \"%1\" is missing").arg(QLatin1String(nameOf(required))));
        }
    }
    if (def_.groupField) {
        // Groups are found by comparing neighbouring values, so the group field must lead the sort
        // to bring equal ones together. front() is valid: "sort" was required above, and parseSort
        // stores at least one field or fails.
        if (def_.sortFields.front() != *def_.groupField) {
            fail(groupLine_, QStringLiteral("the group field must be the first sort field"));
        }
    } else if (groupTextLine_) {
        fail(groupTextLine_, QStringLiteral("a group header or footer needs a \"group\""));
    }
    // Depends on the header alone: a group with only a footer line still gets the default header.
    // A missing group footer gets no default.
    if (def_.groupField && !seen_.count(Key::GroupHeader)) {
        def_.groupHeader = parseDefaultTemplate("{group}", {P::Group}, Key::GroupHeader);
        def_.groupHeaderRight = parseDefaultTemplate("{albums}", {P::Albums}, Key::GroupHeader);
    }
    if (!seen_.count(Key::PageHeader)) {
        def_.pageHeaderLeft = parseDefaultTemplate("{title}", {P::Title}, Key::PageHeader);
        def_.pageHeaderRight = parseDefaultTemplate("{date}", {P::Date}, Key::PageHeader);
    }
    if (!seen_.count(Key::PageFooter)) {
        def_.pageFooter =
            parseDefaultTemplate("Page {page} of {pages}", {P::Page, P::Pages}, Key::PageFooter);
    }
    if (!seen_.count(Key::ReportFooter)) {
        def_.reportFooter =
            parseDefaultTemplate("Albums in all: {count}", {P::Count}, Key::ReportFooter);
    }
    if (!seen_.count(Key::Empty)) {
        def_.emptyText = QStringLiteral("There are no albums in the catalogue.");
    }
}

} // namespace

QString DefinitionProblem::describe() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what;
}

// A Field's number is its index in kFields. parseSort uses the same rule to get from a field back
// to its name, so the enum and the table must keep the same order.
std::optional<Field> fieldByName(QStringView name) {
    for (size_t i = 0; i < kFields.size(); ++i) {
        if (name.compare(QLatin1String(kFields.at(i).name), Qt::CaseInsensitive) == 0) {
            return Field(i);
        }
    }
    return std::nullopt;
}

// Sets either the definition or the problem, so callers test the definition to tell which.
ParsedDefinition parseReportDefinition(QByteArrayView text) {
    try {
        Parser parser;
        return ParsedDefinition{parser.run(text), {}};
    } catch (const Failure& f) {
        return ParsedDefinition{std::nullopt, f.problem};
    }
}

std::optional<ReportDefinition> loadReportDefinition(const QString& path, QString* error) {
    auto refuse = [&](const QString& how, const QString& reason) {
        if (error) {
            *error = QStringLiteral("The report definition \"%1\" %2: %3.").arg(path, how, reason);
        }
        return std::nullopt;
    };
    // One byte more than allowed, so the parser sees a file that is too large.
    const BoundedRead read = readRegularFile(path, kMaxDefinitionBytes);
    if (!read.bytes) {
        return refuse(QStringLiteral("cannot be read"), read.reason);
    }
    const QByteArray& bytes = *read.bytes;
    ParsedDefinition parsed = parseReportDefinition(bytes);
    if (!parsed.definition) {
        return refuse(QStringLiteral("cannot be used"), parsed.problem.describe());
    }
    return std::move(parsed.definition);
}

} // namespace cw

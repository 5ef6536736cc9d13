/*
 * Parses a text with placeholders such as {page} into an ordered list of literal and placeholder
 * pieces, and renders that list with values from a callback. Mistakes are caught in parsing:
 * unmatched braces, unknown names and placeholders the caller does not allow. Rendering therefore
 * checks nothing, and one parsed text can be rendered repeatedly with different values.
 */
#include "reports/report_template.h"

#include <QStringList>

namespace cw {
namespace {

struct PlaceholderName {
    const char* name;
    Placeholder placeholder;
};

// Used both ways: parsing goes from name to value, error messages from value to name. A
// placeholder without a row here cannot be written in a text. Names match exactly, case included.
constexpr PlaceholderName kPlaceholders[] = {
    {"title", Placeholder::Title},   {"date", Placeholder::Date},   {"page", Placeholder::Page},
    {"pages", Placeholder::Pages},   {"group", Placeholder::Group}, {"count", Placeholder::Count},
    {"albums", Placeholder::Albums},
};

const char* nameOf(Placeholder p) {
    for (const PlaceholderName& n : kPlaceholders) {
        if (n.placeholder == p) {
            return n.name;
        }
    }
    return "";
}

// Title and page give "{title}, {page}"; an empty list gives "none", so the message still reads as
// a sentence.
QString allowedList(std::initializer_list<Placeholder> allowed) {
    QStringList names;
    for (Placeholder p : allowed) {
        names << QStringLiteral("{%1}").arg(QLatin1String(nameOf(p)));
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

} // namespace

// One pass from left to right, with literal collecting characters until a placeholder or the end.
// "{{a}} {page}" becomes the literal "{a} " and then the page placeholder. An empty text is valid
// and has no pieces. On success error is left as it was, and it may be null.
std::optional<TemplateText> parseTemplateText(QStringView text,
                                              std::initializer_list<Placeholder> allowed,
                                              const char* keyName, QString* error) {
    auto fail = [error](const QString& what) {
        if (error) {
            *error = what;
        }
        return std::nullopt;
    };
    // Counts UTF-16 units of the raw text, doubled braces and placeholder names included.
    if (text.size() > kMaxTemplateLength) {
        return fail(
            QStringLiteral("the text is longer than %1 characters").arg(kMaxTemplateLength));
    }
    TemplateText out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A placeholder's own closing brace is consumed together with its name below, so one met
        // here is either doubled or stray.
        if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                literal += c;
                i += 2;
                continue;
            }
            return fail(QStringLiteral("a \"}\" without its \"{\" (write \"}}\" for the brace "
                                       "itself)"));
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
            literal += c;
            i += 2;
            continue;
        }
        // The name runs to the next closing brace whatever lies between, so "{a{page}" yields the
        // unknown name "a{page" and is refused.
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0) {
            return fail(QStringLiteral("a \"{\" without its \"}\" (write \"{{\" for the brace "
                                       "itself)"));
        }
        const QStringView name = text.sliced(i + 1, close - i - 1);
        std::optional<Placeholder> found;
        for (const PlaceholderName& n : kPlaceholders) {
            if (name == QLatin1String(n.name)) {
                found = n.placeholder;
            }
        }
        // Stays false for an unknown name as well, so both cases get the same message, and past
        // this check found is sure to hold a value.
        bool permitted = false;
        for (Placeholder p : allowed) {
            permitted = permitted || (found && *found == p);
        }
        if (!permitted) {
            return fail(QStringLiteral("%1 cannot be used in \"%2\"; it may use %3")
                            .arg(QStringLiteral("{%1}").arg(name.toString()),
                                 QLatin1String(keyName), allowedList(allowed)));
        }
        // The text before a placeholder must be stored first to keep the order; skipping an empty
        // one avoids blank pieces between adjacent placeholders.
        if (!literal.isEmpty()) {
            out.appendLiteral(literal);
            literal.clear();
        }
        out.appendPlaceholder(*found);
        i = close + 1;
    }
    if (!literal.isEmpty()) {
        out.appendLiteral(literal);
    }
    return out;
}

// Takes the text as it is without parsing, so braces in it stay plain characters.
TemplateText::TemplateText(QString literal) {
    appendLiteral(literal);
}

void TemplateText::appendLiteral(const QString& text) {
    parts_.push_back(Part{text, std::nullopt});
}

void TemplateText::appendPlaceholder(Placeholder p) {
    parts_.push_back(Part{QString(), p});
}

bool TemplateText::uses(Placeholder p) const {
    for (const Part& part : parts_) {
        // A literal piece has no placeholder, and an empty optional compares unequal to every
        // value.
        if (part.placeholder == p) {
            return true;
        }
    }
    return false;
}

QString TemplateText::render(const std::function<QString(Placeholder)>& value) const {
    QString out;
    for (const Part& part : parts_) {
        if (part.placeholder) {
            // Without a callback the placeholders render as nothing. A value is inserted as it
            // comes and not parsed again, so a title containing "{page}" shows just that.
            out += value ? value(*part.placeholder) : QString();
        } else {
            out += part.literal;
        }
    }
    return out;
}

} // namespace cw

#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace cw {

enum class Placeholder { Title, Date, Page, Pages, Group, Count, Albums };

// A text with placeholders, filled in when a page is drawn.
class TemplateText {
public:
    TemplateText() = default;
    explicit TemplateText(QString literal);

    void appendLiteral(const QString& text);
    void appendPlaceholder(Placeholder p);
    bool uses(Placeholder p) const;
    bool isEmpty() const { return parts_.empty(); }

    QString render(const std::function<QString(Placeholder)>& value) const;

private:
    struct Part {
        QString literal;
        std::optional<Placeholder> placeholder;
    };
    std::vector<Part> parts_;
};

inline constexpr qsizetype kMaxTemplateLength = 500;

// Reads a text with placeholders: "{name}" for a placeholder, "{{" and "}}" for the braces.
// Only the allowed placeholders may appear; otherwise error says what is wrong, naming the
// key the text belongs to.
std::optional<TemplateText> parseTemplateText(QStringView text,
                                              std::initializer_list<Placeholder> allowed,
                                              const char* keyName, QString* error);

} // namespace cw

#include "main_window/clock_status_bar.h"

#include "services/text_accessible.h"

#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSizePolicy>
#include <algorithm>
#include <climits>

namespace cw {

// A panel of the bar. Its accessible name says what it is ("Time"), which hides its text from
// a label's usual interface; its own interface gives the reader the text as well, and each
// change is announced.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void showText(const QString& text) {
        const QString before = QLabel::text();
        setText(text);
        announceTextChange(this, before, text);
    }
};

namespace {

QAccessibleInterface* statusPanelAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(StatusPanel::staticMetaObject.className())) {
        return nullptr;
    }
    auto* panel = static_cast<StatusPanel*>(object);
    return new TextAccessible(panel, QAccessible::StaticText, [panel] { return panel->text(); });
}

QLabel* makePanel(const char* name, const QString& accessibleName, QWidget* parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusPanelAccessible);
        return true;
    }();
    (void)factoryInstalled;
    auto* panel = new StatusPanel(parent);
    panel->setObjectName(QLatin1String(name));
    // A screen reader says what the panel is, then what it shows.
    panel->setAccessibleName(accessibleName);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken); // each panel set in, as its own field
    // Ignored: the two panels share the width by their equal stretch alone, whatever they show.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return panel;
}

} // namespace

QDateTime nextMinuteBoundary(const QDateTime& t) {
    const QTime time = t.time();
    const int intoMinute = time.second() * 1000 + time.msec();
    return t.addMSecs(60000 - intoMinute);
}

ClockStatusBar::ClockStatusBar(QWidget* parent) : ClockStatusBar(makeSystemStatusClock(), parent) {}

ClockStatusBar::ClockStatusBar(std::unique_ptr<StatusClock> clock, QWidget* parent)
    : QStatusBar(parent) {
    setSizeGripEnabled(false);
    timePanel_ = makePanel("timePanel", QStringLiteral("Time"), this);
    datePanel_ = makePanel("datePanel", QStringLiteral("Date"), this);
    // Permanent panels are never hidden by a temporary message, and any message is cleared as
    // soon as it is set, so the bar shows the time and the date alone.
    addPermanentWidget(timePanel_, 1);
    addPermanentWidget(datePanel_, 1);
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (!message.isEmpty()) {
            clearMessage();
        }
    });
    setClock(std::move(clock));
}

ClockStatusBar::~ClockStatusBar() = default;

QString hoursAndMinutesFormat(const QLocale& locale) {
    // Some locales' short time format carries the seconds too (the C locale's "HH:mm:ss");
    // the panel shows hours and minutes, and changes once a minute.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[^A-Za-z]?s+"));
    format.remove(seconds);
    return format.trimmed();
}

void ClockStatusBar::setClock(std::unique_ptr<StatusClock> clock) {
    clock_ = std::move(clock);
    showNow();
}

void ClockStatusBar::showNow() {
    if (!clock_) {
        return;
    }
    // Called from the event loop: nothing may escape. Should showing fail, the next minute
    // tries again.
    try {
        const QDateTime now = clock_->now();
        const QLocale locale;
        static_cast<StatusPanel*>(timePanel_)
            ->showText(locale.toString(now.time(), hoursAndMinutesFormat(locale)));
        static_cast<StatusPanel*>(datePanel_)
            ->showText(locale.toString(now.date(), QLocale::ShortFormat));
        clock_->wakeAt(nextMinuteBoundary(now), [this] { showNow(); });
    } catch (...) {
        try {
            clock_->wakeAt(nextMinuteBoundary(QDateTime::currentDateTime()), [this] { showNow(); });
        } catch (...) {
        }
    }
}

} // namespace cw

#include "clock_status_bar.moc"

#include "main_window/toolbar_buttons.h"

#include "main_window/image_list.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace cw {
namespace {

constexpr const char* kPictureProperty = "cwPicture";

struct KeyCommand {
    const char* key;
    ToolbarCommand command;
};

// The dispatch order; the first equal key wins.
constexpr KeyCommand kDispatch[] = {
    {"Print", ToolbarCommand::Print},
    {"Next", ToolbarCommand::NextRecord},
    {"Previous", ToolbarCommand::PreviousRecord},
    {"First Record", ToolbarCommand::FirstRecord},
    {"Last Record", ToolbarCommand::LastRecord},
    {"Create", ToolbarCommand::CreateRecord},
    {"Delete", ToolbarCommand::DeleteRecord},
    {"Find", ToolbarCommand::FindRecord},
    {"Help", ToolbarCommand::HelpContents},
};

// The gap between Delete and Help is empty: the style's separator line is not drawn.
class BlankSeparator : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Paint || QObject::eventFilter(watched, event);
    }
};

} // namespace

ToolbarCommand resolveToolbarKey(const QString& key) {
    for (const KeyCommand& entry : kDispatch) {
        if (key == QLatin1String(entry.key)) {
            return entry.command;
        }
    }
    return ToolbarCommand::None;
}

void addToolbarButtons(QToolBar& toolbar) {
    toolbar.setIconSize(ImageList1().imageSize());
    toolbar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Buttons side by side from the left edge, centred in the band's height.
    toolbar.layout()->setContentsMargins(2, 2, 2, 2);
    toolbar.layout()->setSpacing(0);
    for (const ToolbarPosition& position : kToolbarPositions) {
        if (position.key == nullptr) {
            QAction* gap = toolbar.addSeparator();
            QWidget* separator = toolbar.widgetForAction(gap);
            separator->installEventFilter(new BlankSeparator(separator));
            continue;
        }
        const QString toolTip = QString::fromLatin1(position.toolTip);
        // The text is never shown (icon only); it names the button for screen readers.
        auto* action = new QAction(ImageList1().picture(position.picture), toolTip, &toolbar);
        action->setToolTip(toolTip);
        action->setData(QString::fromLatin1(position.key));
        action->setProperty(kPictureProperty, position.picture);
        toolbar.addAction(action);
        QWidget* button = toolbar.widgetForAction(action);
        button->setFixedSize(kToolbarButtonSize);
        button->setFocusPolicy(Qt::NoFocus);
    }
}

QString toolbarKey(const QAction& action) {
    return action.data().toString();
}

int toolbarPicture(const QAction& action) {
    return action.property(kPictureProperty).toInt();
}

} // namespace cw

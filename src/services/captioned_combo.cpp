#include "services/captioned_combo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace cw {
namespace {

// The combo box as a screen reader sees it: its list and its edit field as children, as Qt
// gives them, but named by its caption.
class CaptionedComboAccessible : public QAccessibleWidget {
public:
    explicit CaptionedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !combo()->accessibleName().isEmpty()) {
            return combo()->accessibleName();
        }
        if (t == QAccessible::Value) {
            return combo()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        return s;
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) {
            return QAccessible::queryAccessibleInterface(combo()->view());
        }
        if (index == 1 && combo()->isEditable()) {
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) {
            return -1;
        }
        if (child->object() == combo()->view()) {
            return 0;
        }
        if (combo()->isEditable() && child->object() == combo()->lineEdit()) {
            return 1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (combo()->isEditable() && combo()->lineEdit()->isVisible()) {
            const QRect r(combo()->lineEdit()->mapToGlobal(QPoint(0, 0)),
                          combo()->lineEdit()->size());
            if (r.contains(x, y)) {
                return child(1);
            }
        }
        return nullptr;
    }

    // The combo box is its edit field's focus proxy, so the field itself never has the focus;
    // it is what the reader reads, so it is reported.
    QAccessibleInterface* focusChild() const override {
        return combo()->isEditable() ? child(1) : nullptr;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view()->isVisible()) {
                combo()->hidePopup();
            } else {
                combo()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// Qt asks each factory by class name, most derived first, and its own factory answers only
// to "QComboBox": so this one is asked about our class before Qt's is asked about its base.
QAccessibleInterface* captionedComboFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(CaptionedComboBox::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new CaptionedComboAccessible(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

} // namespace

CaptionedComboBox::CaptionedComboBox(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(captionedComboFactory);
        return true;
    }();
    (void)installed;
}

void CaptionedComboBox::setCaption(const QString& caption) {
    setAccessibleName(caption);
    if (lineEdit()) {
        lineEdit()->setAccessibleName(caption);
    }
}

} // namespace cw

/*
 * Shows one page of a report layout in a widget of fixed size, and offers the same page as plain
 * text to screen readers. Changing the page or the scale schedules a repaint, which has the layout
 * draw into the paper's rectangle; the text is built from the layout's content for the same page.
 * Both paths turn a failed read into a message instead of letting the exception out. The layout is
 * held by reference and must outlive the view.
 */
#include "reports/report_page_view.h"

#include "reports/report_layout.h"
#include "services/text_accessible.h"

#include <QAccessible>
#include <QPainter>
#include <cmath>
#include <exception>

namespace cw {
namespace {

// Qt asks installed factories about objects of many classes; returning null leaves an object of
// another class to the other factories. The name check is what makes the cast below valid.
QAccessibleInterface* pageViewAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(ReportPageView::staticMetaObject.className())) {
        return nullptr;
    }
    auto* view = static_cast<ReportPageView*>(object);
    return new TextAccessible(view, QAccessible::Document, [view] { return view->pageText(); });
}

// Empty parts leave no blank line. A row of three empty cells still counts as a line, because
// joining them gives two tabs.
QString readingText(const PageContent& c) {
    QStringList lines;
    auto add = [&lines](const QString& line) {
        if (!line.isEmpty()) {
            lines << line;
        }
    };
    add(c.headerLeft);
    add(c.headerRight);
    add(c.columnHeaders.join(QLatin1Char('\t')));
    for (const ReportLine& line : c.lines) {
        if (line.kind == ReportLine::Kind::Row) {
            add(line.cells.join(QLatin1Char('\t')));
        } else if (line.rightText.isEmpty()) {
            add(line.text);
        } else {
            add(line.text + QLatin1Char('\t') + line.rightText);
        }
    }
    add(c.footer);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ReportPageView::ReportPageView(ReportLayout& layout, QWidget* parent)
    : QWidget(parent), layout_(layout) {
    // The factory serves the whole program, so the static installs it once however many views are
    // created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pageViewAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("reportPage"));
    setAccessibleName(QStringLiteral("Report page"));
    resizeToPaper();
}

void ReportPageView::setPage(int page) {
    if (page != page_) {
        page_ = page;
        update();
        announcePage();
    }
}

QString ReportPageView::pageText() const {
    try {
        return readingText(layout_.content(page_));
    } catch (const std::exception& e) {
        return QStringLiteral("This page cannot be shown: %1").arg(QString::fromUtf8(e.what()));
    }
}

void ReportPageView::announcePage() {
    // Another page's text replaces the whole text; built only while a reader listens.
    if (QAccessible::isActive()) {
        announceTextChange(this, QString(), pageText());
    }
}

void ReportPageView::setScale(double pixelsPerPoint) {
    // A scale of zero or less is ignored and the last good one stays in use.
    if (pixelsPerPoint > 0 && pixelsPerPoint != scale_) {
        scale_ = pixelsPerPoint;
        resizeToPaper();
        update();
    }
}

QRectF ReportPageView::paperRect() const {
    const QSizeF paper = layout_.format().size * scale_;
    return QRectF(QPointF(kDeskMargin, kDeskMargin), paper);
}

void ReportPageView::resizeToPaper() {
    const QSizeF paper = layout_.format().size * scale_;
    // Rounding up keeps a fractional edge of the paper inside the widget: a paper 595.5 pixels
    // wide gives 596 + 24 = 620.
    setFixedSize(int(std::ceil(paper.width())) + 2 * kDeskMargin,
                 int(std::ceil(paper.height())) + 2 * kDeskMargin);
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF paper = paperRect();
    // The shadow is painted before the paper, which then covers all of it but a strip of 3 pixels
    // at the right and bottom.
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(paper, Qt::white);
    try {
        layout_.paintPage(page_, p, paper);
    } catch (const std::exception& e) {
        // Paint handlers must not throw; the page says what went wrong instead.
        p.setPen(Qt::black);
        p.drawText(
            paper.adjusted(24, 24, -24, -24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            QStringLiteral("This page cannot be shown: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace cw

#include "reports/report_page_view.h"

#include "reports/report_layout.h"

#include <QPainter>
#include <cmath>
#include <exception>

namespace cw {

ReportPageView::ReportPageView(ReportLayout& layout, QWidget* parent)
    : QWidget(parent), layout_(layout) {
    setObjectName(QStringLiteral("reportPage"));
    setAccessibleName(QStringLiteral("Report page"));
    resizeToPaper();
}

void ReportPageView::setPage(int page) {
    if (page != page_) {
        page_ = page;
        update();
    }
}

void ReportPageView::setScale(double pixelsPerPoint) {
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
    setFixedSize(int(std::ceil(paper.width())) + 2 * kDeskMargin,
                 int(std::ceil(paper.height())) + 2 * kDeskMargin);
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF paper = paperRect();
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

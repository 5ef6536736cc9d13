#pragma once

#include <QWidget>

namespace cw {

class ReportLayout;

// One page of a report on a grey desk, drawn at a given scale (device-independent pixels per
// point). A page that cannot be read shows why instead of its rows.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(ReportLayout& layout, QWidget* parent = nullptr);

    void setPage(int page);
    int page() const { return page_; }
    void setScale(double pixelsPerPoint);
    double scale() const { return scale_; }

    // The paper's rectangle inside the view.
    QRectF paperRect() const;

    // What the page says, in reading order, one line of text a line of the page (a row's
    // cells apart by tabs): what a screen reader reads for the picture of the page.
    QString pageText() const;

    static constexpr int kDeskMargin = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToPaper();
    void announcePage();

    ReportLayout& layout_;
    int page_ = 0;
    double scale_ = 1.0;
};

} // namespace cw

#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class QPaintDevice;
class QPainter;
class QRectF;

namespace cw {

// The type of a report page, shaped once for a device resolution. A report repeats the same
// few labels, media types and years on every page, so each text is laid out (shaped) once and
// its glyphs are drawn again wherever it appears; a PDF of thousands of pages spends its time
// writing, not shaping. Fonts are sized so that, in the painter's page points, a point is a
// point on every device.
class ReportTextCache {
public:
    enum Role { Title, Header, ColumnHeader, Body, Group, Note, Total, EmptyNote, RoleCount };

    // Makes the fonts for the device's resolution; keeps what was shaped when it is the same.
    void prepare(const QPaintDevice& device);

    // Width of the text in page points.
    double advance(Role role, const QString& text);

    // Places text in box (page points), cut short with "…" where it is wider than the box;
    // alignment is left, right or centred horizontally and centred or bottom vertically.
    // Placed text is drawn by flush, all of a font at once: a PDF then carries a page's text
    // as a few text objects instead of one for every cell, which makes it far quicker to write.
    void place(Role role, const QRectF& box, Qt::Alignment alignment, const QString& text);
    void flush(QPainter& painter);

private:
    struct Shaped {
        QList<QGlyphRun> runs;
        double width = 0;
        QString shown; // the text as drawn ("…" and all), where it was shaped fully
    };
    const Shaped& shaped(Role role, double maxWidth, const QString& text);
    // Plain Latin text in one font needs no shaping engine: its glyphs and advances come
    // straight from the font. Anything else (other scripts, marks, fallback fonts) is shaped.
    std::optional<Shaped> shapeSimply(Role role, double maxWidth, const QString& text) const;
    Shaped shapeFully(Role role, double maxWidth, const QString& text) const;

    const QPaintDevice* device_ = nullptr;
    std::optional<int> dpi_;
    std::array<std::optional<QFont>, RoleCount> fonts_;
    std::array<std::optional<QFontMetricsF>, RoleCount> metrics_;
    std::array<QRawFont, RoleCount> raw_;
    std::array<quint32, RoleCount> ellipsis_{}; // the glyph of "…", 0 where the font has none
    std::array<double, RoleCount> ellipsisWidth_{};
    std::array<double, RoleCount> scale_{}; // the exact type size over the font's pixel size
    // By role and width: the texts as shaped for that box.
    QHash<quint64, QHash<QString, Shaped>> shaped_;
    qsizetype bytes_ = 0; // about what shaped_ holds
    Shaped scratch_;      // a text of a role whose texts are not kept
    struct Batch {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Batch> batches_;
    // Into a PDF, text whose glyphs stand in another order than its characters (Tamil,
    // Devanagari and other Indic scripts) is drawn as outlines, and its characters are laid
    // over them unseen in their own order, so the PDF's text reads as written.
    bool textLayer_ = false;
    QPainterPath outlines_;
    std::vector<Batch> unseen_;
    void placeWithTextLayer(const Shaped& s, const QPointF& origin);
    static Batch& batchFor(std::vector<Batch>& batches, const QRawFont& font);
};

} // namespace cw

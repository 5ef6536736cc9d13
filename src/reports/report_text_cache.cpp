#include "reports/report_text_cache.h"

#include "reports/report_metrics.h"
#include "services/fonts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace cw {

using namespace report_metrics;

namespace {

// A bound on the memory of what is kept, however varied the texts (a whole report's titles
// are all different); the cache starts afresh beyond it.
constexpr qsizetype kMaxBytes = 3 * 1024 * 1024;

// About what an entry holds: its key, its glyphs and their places, the containers.
qsizetype bytesOf(const QString& text, const QList<QGlyphRun>& runs) {
    qsizetype bytes = 160 + text.size() * 2;
    for (const QGlyphRun& run : runs) {
        bytes += 64 + run.glyphIndexes().size() * qsizetype(sizeof(quint32) + sizeof(QPointF));
    }
    return bytes;
}

struct RoleStyle {
    double points;
    bool bold;
    bool italic;
    bool kept; // worth keeping: the texts recur
};

// Group headers (artists) mostly appear once, so they are shaped each time, not kept.
constexpr std::array<RoleStyle, ReportTextCache::RoleCount> kStyles{{
    {kTitleFontSize, true, false, true},
    {kHeaderFontSize, false, false, true},
    {kColumnHeaderFontSize, true, false, true},
    {kBodyFontSize, false, false, true},
    {kGroupFontSize, true, false, false},
    {kBodyFontSize, false, true, true},
    {kGroupFontSize, true, false, true},
    {kGroupFontSize, false, true, true},
}};

// Scripts whose shaping reorders or merges glyphs, so that a PDF's text, read glyph by glyph,
// comes out jumbled or short ("இைளய" for "இளைய").
bool glyphOrderDiffers(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0900 && u <= 0x0DFF) || (u >= 0x0F00 && u <= 0x109F) ||
            (u >= 0x1780 && u <= 0x17FF) || (u >= 0xA8E0 && u <= 0xA8FF)) {
            return true;
        }
    }
    return false;
}

} // namespace

void ReportTextCache::prepare(const QPaintDevice& device) {
    const int dpi = device.logicalDpiY();
    device_ = &device;
    const QPaintEngine* engine = device.paintEngine();
    textLayer_ = engine && engine->type() == QPaintEngine::Pdf;
    if (dpi_ == dpi) {
        return;
    }
    dpi_ = dpi;
    shaped_.clear();
    bytes_ = 0;
    // The painter scales page points to the device, and a font's point size is resolved
    // against the device's resolution before that: so size * 72 / dpi comes out right.
    const double toDevice = 72.0 / dpi;
    for (size_t i = 0; i < kStyles.size(); ++i) {
        QFont f = layoutFont(QStringLiteral("Arial"), kStyles.at(i).points * toDevice,
                             kStyles.at(i).bold);
        f.setItalic(kStyles.at(i).italic);
        // Emoji from an outline font, ahead of whatever the desktop prefers: a colour bitmap
        // emoji font is drawn blank in a PDF by Qt, and preview, paper and PDF show the same.
        QStringList families = f.families();
        families.append(QStringLiteral("Symbola"));
        f.setFamilies(families);
        // Unhinted, so widths measured once hold at every zoom and on paper.
        f.setHintingPreference(QFont::PreferNoHinting);
        fonts_.at(i) = f;
        metrics_.at(i).emplace(f, &device);
        // The font as the device resolves it, taken from a laid-out sample.
        raw_.at(i) = QRawFont();
        ellipsis_.at(i) = 0;
        QTextLayout sample(QStringLiteral("x"), f, &device);
        sample.beginLayout();
        sample.createLine();
        sample.endLayout();
        const QList<QGlyphRun> runs = sample.glyphRuns();
        scale_.at(i) = 1.0;
        if (!runs.isEmpty() && runs.front().rawFont().isValid()) {
            raw_.at(i) = runs.front().rawFont();
            // The font comes in a whole pixel size (9 for 8.5): text measured and drawn in it
            // would be up to 6% wider than the type size, and cut where it should fit. Glyphs
            // are placed at the exact size instead.
            const double exact = kStyles.at(i).points;
            if (raw_.at(i).pixelSize() > 0) {
                scale_.at(i) = exact / raw_.at(i).pixelSize();
            }
            raw_.at(i).setPixelSize(exact);
            const QList<quint32> dots = raw_.at(i).glyphIndexesForString(QStringLiteral("\u2026"));
            if (dots.size() == 1 && dots.front() != 0) {
                ellipsis_.at(i) = dots.front();
                ellipsisWidth_.at(i) =
                    raw_.at(i)
                        .advancesForGlyphIndexes(dots, QRawFont::UseDesignMetrics)
                        .front()
                        .x();
            }
        }
    }
}

std::optional<ReportTextCache::Shaped> ReportTextCache::shapeSimply(Role role, double maxWidth,
                                                                    const QString& text) const {
    const QRawFont& raw = raw_.at(role);
    if (!raw.isValid()) {
        return std::nullopt;
    }
    for (QChar c : text) {
        // Latin letters, digits and punctuation: no marks, no other scripts, no controls.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= 0x250) {
            return std::nullopt;
        }
    }
    QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size() || glyphs.contains(0u)) {
        return std::nullopt; // a character this font lacks: a fallback font is needed
    }
    QList<QPointF> advances =
        raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics | QRawFont::KernedAdvances);
    double width = 0;
    for (const QPointF& a : advances) {
        width += a.x();
    }
    if (maxWidth > 0 && width > maxWidth) {
        if (ellipsis_.at(role) == 0) {
            return std::nullopt;
        }
        const double room = maxWidth - ellipsisWidth_.at(role);
        qsizetype kept = 0;
        width = 0;
        while (kept < advances.size() && width + advances.at(kept).x() <= room) {
            width += advances.at(kept++).x();
        }
        glyphs.resize(kept);
        advances.resize(kept);
        glyphs.append(ellipsis_.at(role));
        advances.append(QPointF(ellipsisWidth_.at(role), 0));
        width += ellipsisWidth_.at(role);
    }
    QList<QPointF> positions;
    positions.reserve(advances.size());
    double x = 0;
    for (const QPointF& a : advances) {
        positions.append(QPointF(x, raw.ascent()));
        x += a.x();
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    Shaped s;
    s.runs.append(run);
    s.width = width;
    return s;
}

ReportTextCache::Shaped ReportTextCache::shapeFully(Role role, double maxWidth,
                                                    const QString& text) const {
    // Shaped in the font's whole pixel size, then brought to the exact size.
    const double scale = scale_.at(role);
    const QFontMetricsF& metrics = *metrics_.at(role);
    QString shown = text;
    if (maxWidth > 0 && metrics.horizontalAdvance(text) * scale > maxWidth) {
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth / scale);
    }
    Shaped s;
    QTextLayout layout(shown, *fonts_.at(role), device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, 0));
        s.width = line.naturalTextWidth() * scale;
    }
    layout.endLayout();
    s.runs = layout.glyphRuns();
    s.shown = shown;
    if (scale != 1.0) {
        for (QGlyphRun& run : s.runs) {
            QRawFont font = run.rawFont();
            font.setPixelSize(font.pixelSize() * scale);
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) {
                p *= scale;
            }
            run.setRawFont(font);
            run.setPositions(positions);
        }
    }
    return s;
}

const ReportTextCache::Shaped& ReportTextCache::shaped(Role role, double maxWidth,
                                                       const QString& text) {
    if (!kStyles.at(role).kept) {
        std::optional<Shaped> simple = shapeSimply(role, maxWidth, text);
        scratch_ = simple ? std::move(*simple) : shapeFully(role, maxWidth, text);
        return scratch_;
    }
    if (bytes_ >= kMaxBytes) {
        shaped_.clear();
        bytes_ = 0;
    }
    const quint64 key = (quint64(role) << 32) | quint32(std::lround(maxWidth * 64));
    QHash<QString, Shaped>& forBox = shaped_[key];
    auto it = forBox.find(text);
    if (it != forBox.end()) {
        return *it;
    }
    std::optional<Shaped> simple = shapeSimply(role, maxWidth, text);
    Shaped s = simple ? std::move(*simple) : shapeFully(role, maxWidth, text);
    bytes_ += bytesOf(text, s.runs);
    return *forBox.emplace(text, std::move(s));
}

double ReportTextCache::advance(Role role, const QString& text) {
    return shaped(role, 0, text).width;
}

void ReportTextCache::place(Role role, const QRectF& box, Qt::Alignment alignment,
                            const QString& text) {
    if (text.isEmpty() || box.width() <= 0) {
        return;
    }
    const Shaped& s = shaped(role, box.width(), text);
    const QFontMetricsF& metrics = *metrics_.at(role);
    double x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() - s.width;
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - s.width) / 2;
    }
    // The glyph runs are placed with the line's top at 0.
    const double height = (metrics.ascent() + metrics.descent()) * scale_.at(role);
    const double top = (alignment & Qt::AlignBottom) ? box.bottom() - height
                                                     : box.top() + (box.height() - height) / 2;
    const QPointF origin(x, top);
    if (textLayer_ && glyphOrderDiffers(s.shown)) {
        placeWithTextLayer(s, origin);
        return;
    }
    for (const QGlyphRun& run : s.runs) {
        Batch& batch = batchFor(batches_, run.rawFont());
        batch.glyphs.append(run.glyphIndexes());
        for (const QPointF& p : run.positions()) {
            batch.positions.append(origin + p);
        }
    }
}

ReportTextCache::Batch& ReportTextCache::batchFor(std::vector<Batch>& batches,
                                                  const QRawFont& font) {
    auto batch = std::find_if(batches.begin(), batches.end(),
                              [&](const Batch& b) { return b.font == font; });
    if (batch == batches.end()) {
        batches.push_back(Batch{font, {}, {}});
        return batches.back();
    }
    return *batch;
}

void ReportTextCache::placeWithTextLayer(const Shaped& s, const QPointF& origin) {
    if (s.runs.isEmpty()) {
        return;
    }
    for (const QGlyphRun& run : s.runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            outlines_.addPath(
                run.rawFont().pathForGlyph(glyphs.at(i)).translated(origin + positions.at(i)));
        }
    }
    // Each character in its own glyph from the font that drew it, in the order written, spread
    // over the width the shaped text takes.
    struct Unseen {
        QRawFont font;
        quint32 glyph;
        double advance;
    };
    std::vector<Unseen> unseen;
    double total = 0;
    for (const char32_t c : s.shown.toUcs4()) {
        QRawFont font = s.runs.front().rawFont();
        for (const QGlyphRun& run : s.runs) {
            if (run.rawFont().supportsCharacter(uint(c))) {
                font = run.rawFont();
                break;
            }
        }
        const QList<quint32> glyph = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (glyph.size() != 1) {
            continue;
        }
        const double advance = font.advancesForGlyphIndexes(glyph).value(0).x();
        unseen.push_back({font, glyph.front(), advance});
        total += advance;
    }
    const double baseline = s.runs.front().positions().value(0).y();
    const double stretch = total > 0 ? s.width / total : 1.0;
    double x = 0;
    for (const Unseen& u : unseen) {
        Batch& batch = batchFor(unseen_, u.font);
        batch.glyphs.append(u.glyph);
        batch.positions.append(origin + QPointF(x, baseline));
        x += u.advance * stretch;
    }
}

void ReportTextCache::flush(QPainter& painter) {
    const auto draw = [&painter](const std::vector<Batch>& batches) {
        for (const Batch& b : batches) {
            QGlyphRun run;
            run.setRawFont(b.font);
            run.setGlyphIndexes(b.glyphs);
            run.setPositions(b.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
    };
    draw(batches_);
    batches_.clear();
    if (!outlines_.isEmpty()) {
        painter.fillPath(outlines_, painter.pen().color());
        outlines_ = QPainterPath();
    }
    if (!unseen_.empty()) {
        painter.save();
        painter.setPen(QColor(0, 0, 0, 0));
        draw(unseen_);
        painter.restore();
        unseen_.clear();
    }
}

} // namespace cw

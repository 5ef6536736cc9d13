// Every value a box is made for shows whole in it: the widest pick-list entry, a date of any
// day in the locale's short format with a four-digit year, an eight-digit value and a
// four-digit year, measured in the font the box draws with against the room the box leaves.
#include "main_window/frm_data_ent.h"
#include "store/catalogue_schema.h"
#include "store/field_text.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

using namespace cw;

inline void PrintTo(const QLocale& locale, std::ostream* os) {
    *os << locale.name().toStdString();
}

namespace {

// The width a line edit has for text without scrolling it, as the line edit itself reckons
// it: the style's contents rectangle, less the text margins and its own 2-pixel margin a side.
int roomFor(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                               .marginsRemoved(edit.textMargins());
    return contents.width() - 2 * 2;
}

// The width the text takes there with the cursor after it, as the line edit tests it before
// it scrolls.
int widthOf(const QLineEdit& edit, const QString& text) {
    return QFontMetrics(edit.font()).horizontalAdvance(text) + 1;
}

class FieldsFitTest : public ::testing::TestWithParam<QLocale> {
protected:
    void SetUp() override {
        previous_ = QLocale();
        QLocale::setDefault(GetParam());
        window_ = std::make_unique<frmDataEnt>(services_, dir_.file("Cratewise Data.cwf"));
        ASSERT_TRUE(window_->Form_Load());
    }
    void TearDown() override {
        window_.reset();
        QLocale::setDefault(previous_);
    }

    // The widest of the texts, and whether it fits the edit.
    void expectAllFit(const QLineEdit& edit, const QStringList& texts, const char* what) {
        ASSERT_FALSE(texts.isEmpty());
        QString widest;
        for (const QString& t : texts) {
            if (widest.isEmpty() || widthOf(edit, t) > widthOf(edit, widest)) {
                widest = t;
            }
        }
        EXPECT_LE(widthOf(edit, widest), roomFor(edit))
            << what << ": \"" << widest.toStdString() << "\" in "
            << edit.font().family().toStdString() << " " << edit.font().pointSizeF()
            << " pt, locale " << GetParam().name().toStdString();
        const QFontMetrics fm(edit.font());
        EXPECT_LE(fm.height(), edit.height()) << what;
    }

    QLocale previous_;
    test::TempCurrentDir dir_;
    RecordingWindowServices services_;
    std::unique_ptr<frmDataEnt> window_;
};

TEST_P(FieldsFitTest, TheWidestValueOfEachBoxShowsWhole) {
    for (QComboBox* combo : {window_->cboMedium(), window_->cboMusicType()}) {
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries << combo->itemText(i);
        }
        expectAllFit(*combo->lineEdit(), entries, qPrintable(combo->objectName()));
    }

    QStringList dates;
    for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) {
        dates << displayText(Field::DatePurchased, d.toString(Qt::ISODate));
    }
    EXPECT_EQ(dates.front().count(QStringLiteral("2000")), 1) << dates.front().toStdString();
    expectAllFit(*window_->lineField(8), dates, "Date Purchased");

    QStringList values, years;
    for (char digit = '0'; digit <= '9'; ++digit) {
        values << QString(8, QLatin1Char(digit));
        years << QString(4, QLatin1Char(digit));
    }
    expectAllFit(*window_->lineField(6), values, "Value");
    expectAllFit(*window_->lineField(7), years, "Year Recorded");
}

TEST_P(FieldsFitTest, InputsDrawInTheFormFontNotTheDesktops) {
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    for (QWidget* box : {window_->txtFields(1), window_->txtFields(8), window_->txtFields(9),
                         static_cast<QWidget*>(window_->cboMedium())}) {
        EXPECT_EQ(box->font().family(), "Liberation Sans") << box->objectName().toStdString();
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 8.25) << box->objectName().toStdString();
    }
    EXPECT_EQ(window_->cboMusicType()->lineEdit()->font().family(), "Liberation Sans");
    QApplication::setFont(desktop);
}

INSTANTIATE_TEST_SUITE_P(Locales, FieldsFitTest,
                         ::testing::Values(QLocale::c(),
                                           QLocale(QLocale::English, QLocale::UnitedStates),
                                           QLocale(QLocale::German, QLocale::Germany),
                                           QLocale(QLocale::Japanese, QLocale::Japan)),
                         [](const auto& info) {
                             return info.param.name() == "C" ? std::string("C")
                                                             : info.param.name().toStdString();
                         });

} // namespace

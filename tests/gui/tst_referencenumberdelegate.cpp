/*
 * Paints one model cell through ReferenceNumberDelegate into a white 320 by 28 image with a red
 * pen. Every pixel column is then sorted into pen-coloured and gray sets, and the test checks
 * where each set lies. The rows from paint_data are two bodies given a check digit by
 * Invoice::appendCheckDigitToReferenceNumber, one single character and an empty string. The
 * expected gap after the first group is found by measuring Invoice::formatReferenceNumber's text
 * with the application font.
 */
#include "core/invoice.h"
#include "gui/widgets/referencenumberdelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>

// The reference number delegate rendered into an image: the body in the
// painter's pen, grouped, the check digit gray at the right margin.
class TestReferenceNumberDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paint_data();
    void paint();

private:
    // Both lists are ascending because render walks x from left to right, so first() and last()
    // are the outermost columns of each set.
    struct Pixels {
        QList<int> penColumns;  // columns with pixels in the pen colour
        QList<int> grayColumns; // columns with gray pixels
    };
    static Pixels render(const QString &text, QImage *image);
};

void TestReferenceNumberDelegate::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
}

TestReferenceNumberDelegate::Pixels TestReferenceNumberDelegate::render(const QString &text, QImage *image)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    ReferenceNumberDelegate delegate;
    *image = QImage(320, 28, QImage::Format_RGB32);
    image->fill(Qt::white);
    QStyleOptionViewItem option;
    // The cell covers the whole image, so the right margin checked in paint is measured from the
    // image's last column.
    option.rect = image->rect();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled;
    {
        QPainter painter(image);
        painter.setFont(option.font);
        // A red pen lets render tell body pixels, which keep the pen colour, from the gray check
        // digit and the white background.
        painter.setPen(Qt::red);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    Pixels pixels;
    for (int x = 0; x < image->width(); ++x) {
        bool pen = false;
        bool gray = false;
        for (int y = 0; y < image->height(); ++y) {
            const QColor color = image->pixelColor(x, y);
            // For example, pure red 255,0,0 differs by 255 and counts as pen, while 128,128,128
            // passes both gray limits and red below 200 and counts as gray. White 255,255,255
            // fails the red limit and counts as neither.
            if (color.red() - color.green() > 60)
                pen = true;
            else if (qAbs(color.red() - color.green()) < 12 && qAbs(color.green() - color.blue()) < 12
                     && color.red() < 200)
                gray = true;
        }
        if (pen)
            pixels.penColumns << x;
        if (gray)
            pixels.grayColumns << x;
    }
    return pixels;
}

void TestReferenceNumberDelegate::paint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstGroup");
    // firstGroup is the leading group expected from formatReferenceNumber. Ten characters start
    // with five, and seven start with two, so the groups are counted from the right.
    QTest::newRow("ten digits") << Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("123456789"))
                                << QStringLiteral("12345");
    QTest::newRow("seven digits") << Invoice::appendCheckDigitToReferenceNumber(QStringLiteral("123456"))
                                  << QStringLiteral("12");
    QTest::newRow("one character") << QStringLiteral("7") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestReferenceNumberDelegate::paint()
{
    QFETCH(QString, text);
    QFETCH(QString, firstGroup);
    QImage image;
    const Pixels pixels = render(text, &image);

    if (text.isEmpty()) {
        QVERIFY(pixels.penColumns.isEmpty());
        QVERIFY(pixels.grayColumns.isEmpty());
        return;
    }
    QVERIFY(!pixels.grayColumns.isEmpty());
    if (text.size() == 1) {
        // Only the check digit, in gray.
        QVERIFY(pixels.penColumns.isEmpty());
        return;
    }
    QVERIFY(!pixels.penColumns.isEmpty());
    // The check digit stands right of the body and ends at the margin.
    QVERIFY(pixels.grayColumns.first() > pixels.penColumns.last());
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const int right = image.width() - 1 - margin;
    // If the style's focus frame margin is 1, then margin is 2 and right is 317, so the last gray
    // column must lie between 313 and 317.
    QVERIFY2(pixels.grayColumns.last() <= right && pixels.grayColumns.last() >= right - 4,
             qPrintable(QString::number(pixels.grayColumns.last())));

    // Grouped: the space after the first group stays empty.
    const QString grouped = Invoice::formatReferenceNumber(text);
    QCOMPARE(grouped.left(firstGroup.size() + 1), firstGroup + QLatin1Char(' '));
    const QFontMetrics metrics(QApplication::font());
    // The grouped text is taken as right-aligned to end at right. So start is where its first
    // character begins, and the space after the first group spans spaceLeft to spaceRight.
    const int start = right + 1 - metrics.horizontalAdvance(grouped);
    const int spaceLeft = start + metrics.horizontalAdvance(firstGroup);
    const int spaceRight = start + metrics.horizontalAdvance(firstGroup + QLatin1Char(' '));
    QVERIFY(pixels.penColumns.first() < spaceLeft);
    QVERIFY(pixels.penColumns.last() > spaceRight);
    for (int x : pixels.penColumns)
        QVERIFY2(x <= spaceLeft || x >= spaceRight - 1, qPrintable(QString::number(x)));
    // The body may begin at most one column left of the measured start.
    QVERIFY(pixels.penColumns.first() >= start - 1);
}

QTEST_MAIN(TestReferenceNumberDelegate)
#include "tst_referencenumberdelegate.moc"

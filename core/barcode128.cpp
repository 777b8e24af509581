/*
 * Draws digits as a Code 128 set C bar code through a QPainter: renderC() checks and pads the
 * digits and sizes the module, then hands the start pattern, one table pattern per digit pair, the
 * check symbol and the stop pattern in turn to drawBars(), which returns the x where the next one
 * begins.
 */
#include "barcode128.h"

#include <QPainter>
#include <QString>

const int Barcode128::charset[103] = {
    212222, 222122, 222221, 121223, 121322, 131222, 122213, 122312, 132212, 221213,
    221312, 231212, 112232, 122132, 122231, 113222, 123122, 123221, 223211, 221132,
    221231, 213212, 223112, 312131, 311222, 321122, 321221, 312212, 322112, 322211,
    212123, 212321, 232121, 111323, 131123, 131321, 112313, 132113, 132311, 211313,
    231113, 231311, 112133, 112331, 132131, 113123, 113321, 133121, 313121, 211331,
    231131, 213113, 213311, 213131, 311123, 311321, 331121, 312113, 312311, 332111,
    314111, 221411, 431111, 111224, 111422, 121124, 121421, 141122, 141221, 112214,
    112412, 122114, 122411, 142112, 142211, 241211, 221114, 413111, 241112, 134111,
    111242, 121142, 121241, 114212, 124112, 124211, 411212, 421112, 421211, 212141,
    214121, 412121, 111143, 111341, 131141, 114113, 114311, 411113, 411311, 113141,
    114131, 311141, 411131,
};

void Barcode128::renderC(QPainter *painter, int x, int y, int width, int height,
                         const QString &digits)
{
    if (!painter || digits.isEmpty())
        return;
    for (const QChar c : digits) {
        // Pair values are looked up in the table, so anything but ASCII
        // digits would read outside it.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return;
    }

    const QString text = digits.size() % 2 ? QLatin1Char('0') + digits : digits;
    const int pairCount = text.size() / 2;
    // Start, data, check and the 13-module stop pattern.
    const int modules = 11 * pairCount + 35;
    // Two pairs give 57 modules, so a width of 200 gives (200 - 1) / 57 = 3 pixels; below 58
    // pixels the module stays at 1 and the symbol no longer fits.
    int moduleWidth = (width - 1) / modules;
    if (moduleWidth < 1)
        moduleWidth = 1;

    x = drawBars(painter, x, y, moduleWidth, height, startCPattern);
    int check = 105;
    for (int i = 0; i < pairCount; ++i) {
        const int value = (text.at(2 * i).unicode() - '0') * 10 + (text.at(2 * i + 1).unicode() - '0');
        // Each pair value is weighted by its position from 1 and summed modulo 103, which keeps
        // check a valid table index: pairs 01 and 23 give (105 + 1) % 103 = 3, then (3 + 46) % 103
        // = 49.
        check = static_cast<int>((check + static_cast<long long>(value) * (i + 1)) % 103);
        x = drawBars(painter, x, y, moduleWidth, height, charset[value]);
    }
    x = drawBars(painter, x, y, moduleWidth, height, charset[check]);
    drawBars(painter, x, y, moduleWidth, height, stopPattern);
}

int Barcode128::drawBars(QPainter *painter, int x, int y, int moduleWidth, int height,
                         int pattern)
{
    if (pattern <= 0)
        return x;
    const QByteArray elements = QByteArray::number(pattern);
    for (int i = 0; i < elements.size(); ++i) {
        const int elementWidth = (elements.at(i) - '0') * moduleWidth;
        // Even digits are bars, odd ones spaces that are only skipped.
        if (i % 2 == 0 && painter)
            painter->fillRect(x, y, elementWidth, height, Qt::black);
        x += elementWidth;
    }
    return x;
}

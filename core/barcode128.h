#ifndef NORVELA_BARCODE128_H
#define NORVELA_BARCODE128_H

class QPainter;
class QString;

// Code 128 in character set C: two digits per symbol, which keeps the
// 54-digit bank barcode short enough to fit the payment slip. Drawing goes
// through QPainter so that the same code serves screens, printers and PDF.
class Barcode128
{
public:
    // Bar and space widths in modules of the symbol values 0 to 102, one
    // decimal digit per element beginning with a bar (ISO/IEC 15417).
    static const int charset[103];
    static constexpr int startCPattern = 211232;
    static constexpr int stopPattern = 2331112;

    // Draws the digits at (x, y) with the widest whole module that keeps the
    // symbol narrower than width, all in device pixels. Draws nothing for
    // empty text or text holding anything but the digits 0 to 9. An odd
    // number of digits gets a leading zero.
    static void renderC(QPainter *painter, int x, int y, int width, int height,
                        const QString &digits);

    // Fills the bars of one pattern; returns the x after its last element.
    static int drawBars(QPainter *painter, int x, int y, int moduleWidth, int height,
                        int pattern);
};

#endif

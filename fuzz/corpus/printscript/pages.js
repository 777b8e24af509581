// Rows over several pages, as the list scripts draw them: measured columns,
// a heading on every page, a page break when the next row would not fit.
var paper = null;
var WIDTHS = [12, 60, 30];
function supportedOrientations() { return 3; }
function heading(page) {
    setFont("Arial", 14, "bold");
    drawText(15, 10, paper.width - 30, 0, "Luettelo");
    setFont("Arial", 10, "normal");
    drawTextRight(15, 10, paper.width - 30, 0, "Sivu " + page);
    setPen("black", 0.3);
    drawLine(15, 20, paper.width - 15, 20);
    return 24;
}
function print() {
    paper = paperRect();
    var rows = 150, page = 1, y = heading(page), i, x, c;
    for (i = 0; i < rows; ++i)
        WIDTHS[1] = Math.max(WIDTHS[1], boundingRect(0, 0, 0, 0, "Rivi " + i).width + 3);
    for (i = 0; i < rows; ++i) {
        if (y + 6 > paper.height - 15) {
            newPage();
            y = heading(++page);
        }
        x = 15;
        for (c = 0; c < WIDTHS.length; ++c) {
            if (c == 2)
                drawTextRight(x, y, WIDTHS[c], 0, formatCurrency(i * 1234));
            else
                drawText(x, y, WIDTHS[c], 0, c == 0 ? String(i + 1) : "Rivi " + i);
            x += WIDTHS[c];
        }
        if (i % 10 == 9) {
            setBrush("#eeeeee");
            drawRect(15, y + 5, x - 15, 0.5);
        }
        y += 6;
    }
    setTextClipping(false);
    drawTextCenter(15, paper.height - 10, paper.width - 30, 0, "Yhteensä " + rows + " riviä");
}

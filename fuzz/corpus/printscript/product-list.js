// The product list ("Tuoteluettelo"), drawn from a ProductListPrintModel.
// Lengths are millimetres from the paper's top-left corner, font sizes
// points. ECMAScript 5 only.

var MARGIN_LEFT = 15;
var MARGIN_RIGHT = 15;
var MARGIN_TOP = 10;
var MARGIN_BOTTOM = 20;
var FONT_FAMILY = "Arial";
var ROW_HEIGHT = 6;
var PRINT_DATE_FORMAT = "d.M.yyyy";
var TITLE = "Tuoteluettelo";

var NUMBER = 0;
var NAME = 1;
var UNIT = 2;
var VAT_EXCLUDED = 3;
var VAT_INCLUDED = 4;
var VAT_RATE = 5;

var START_WIDTHS = [8, 30, 20, 20, 20, 16];
var CAPTIONS = ["Nro", "Nimi", "Yksikkö", "Veroton", "Verollinen", "ALV-%"];
var RIGHT_ALIGNED = [false, false, true, true, true, true];

var paper = null;

function supportedOrientations() {
    return 3;
}

function setHeadingFont() {
    setFont(FONT_FAMILY, 14, "bold");
}

function setNormalFont() {
    setFont(FONT_FAMILY, 10, "normal");
}

function setBoldFont() {
    setFont(FONT_FAMILY, 10, "bold");
}

function textWidth(text) {
    return boundingRect(0, 0, paper.width, 0, text).width;
}

function rowValue(row, column) {
    var prefix = "products/" + row + "/";
    switch (column) {
    case NUMBER:
        return get(prefix + "number");
    case NAME:
        return get(prefix + "name");
    case UNIT:
        return get(prefix + "unitCode");
    case VAT_EXCLUDED:
        return getCurrency(prefix + "amountVatExcluded");
    case VAT_INCLUDED:
        return getCurrency(prefix + "amount");
    case VAT_RATE:
        return getNumber(prefix + "vatRate");
    }
    return "";
}

function drawCell(x, y, width, text, rightAligned) {
    if (rightAligned)
        drawTextRight(x, y, width, 0, text);
    else
        drawText(x, y, width, 0, text);
}

function computeColumnWidths(count) {
    var columns = START_WIDTHS.slice(0);
    var i;

    for (i = 0; i < count; ++i) {
        columns[NUMBER] = Math.max(columns[NUMBER], textWidth(rowValue(i, NUMBER)) + 3);
        columns[NAME] = Math.max(columns[NAME], textWidth(rowValue(i, NAME)));
        columns[UNIT] = Math.max(columns[UNIT], textWidth(rowValue(i, UNIT)) + 3);
        columns[VAT_EXCLUDED] = Math.max(columns[VAT_EXCLUDED], textWidth(rowValue(i, VAT_EXCLUDED)) + 3);
        columns[VAT_INCLUDED] = Math.max(columns[VAT_INCLUDED], textWidth(rowValue(i, VAT_INCLUDED)) + 3);
    }

    var others = 0;
    for (i = 0; i < columns.length; ++i) {
        if (i !== NAME)
            others += columns[i];
    }
    columns[NAME] = Math.min(columns[NAME] + 5, paper.width - MARGIN_LEFT - MARGIN_RIGHT - others);
    return columns;
}

function printHeader(pageNumber, columns) {
    var width = paper.width - MARGIN_LEFT - MARGIN_RIGHT;
    var dateX = paper.width - MARGIN_RIGHT - 40;

    setHeadingFont();
    drawTextHCenter(MARGIN_LEFT, MARGIN_TOP, width, 0, TITLE);

    setNormalFont();
    drawText(MARGIN_LEFT, MARGIN_TOP, 65, 0, get("name"));
    drawTextRight(dateX, MARGIN_TOP, 40, 0, currentDateTime(PRINT_DATE_FORMAT));
    drawTextRight(dateX, 16, 40, 0, "Sivu " + pageNumber);

    setBoldFont();
    var x = MARGIN_LEFT;
    for (var i = 0; i < columns.length; ++i) {
        drawCell(x, 24, columns[i], CAPTIONS[i], RIGHT_ALIGNED[i]);
        x += columns[i];
    }

    drawLine(MARGIN_LEFT, 30, paper.width - MARGIN_RIGHT, 30);
    setNormalFont();
    return 37;
}

function print() {
    setPen("#000", 0.5);
    setNormalFont();
    paper = paperRect();
    var count = get("products/length");
    var columns = computeColumnWidths(count);

    var pageNumber = 1;
    var y = printHeader(pageNumber, columns);
    var bottom = paper.height - MARGIN_BOTTOM;

    for (var row = 0; row < count; ++row) {
        if (y >= bottom) {
            newPage();
            y = printHeader(++pageNumber, columns);
        }
        var x = MARGIN_LEFT;
        for (var i = 0; i < columns.length; ++i) {
            drawCell(x, y, columns[i], rowValue(row, i), RIGHT_ALIGNED[i]);
            x += columns[i];
        }
        y += ROW_HEIGHT;
    }
}

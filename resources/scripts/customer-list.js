// The customer list ("Asiakasluettelo"), drawn from a
// CustomerListPrintModel. Lengths are millimetres from the paper's top-left
// corner, font sizes points. ECMAScript 5 only.

var MARGIN_LEFT = 15;
var MARGIN_RIGHT = 15;
var MARGIN_TOP = 10;
var MARGIN_BOTTOM = 15;
var FONT_FAMILY = "Arial";
var ROW_HEIGHT = 6;
var PRINT_DATE_FORMAT = "d.M.yyyy";
var TITLE = "Asiakasluettelo";

var NUMBER = 0;
var NAME = 1;
var STREET = 2;
var TOWN = 3;
var CONTACT = 4;
// Landscape only.
var PHONE = 5;
var EMAIL = 6;

var PORTRAIT_WIDTHS = [8, 40, 35, 35, 32];
var LANDSCAPE_WIDTHS = [8, 40, 35, 35, 32, 0, 35];
var CAPTIONS = ["Nro", "Nimi", "Lähiosoite", "Postitoimipaikka", "Yhteyshenkilö", "Puhelinnumero",
                "Sähköpostiosoite"];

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
    var prefix = "customers/" + row + "/";
    switch (column) {
    case NUMBER:
        return getNumber(prefix + "number", 0, false);
    case NAME:
        return get(prefix + "name");
    case STREET:
        return get(prefix + "streetName");
    case TOWN:
        return get(prefix + "postCode") + "  " + get(prefix + "townName");
    case CONTACT:
        return get(prefix + "contact");
    case PHONE:
        return get(prefix + "phoneNumber");
    case EMAIL:
        return get(prefix + "emailAddress");
    }
    return "";
}

function computeColumnWidths(landscape, count) {
    var columns = (landscape ? LANDSCAPE_WIDTHS : PORTRAIT_WIDTHS).slice(0);
    var i;

    for (i = 0; i < count; ++i) {
        columns[NUMBER] = Math.max(columns[NUMBER], textWidth(rowValue(i, NUMBER)) + 3);
        columns[STREET] = Math.max(columns[STREET], textWidth(rowValue(i, STREET)) + 3);
        columns[TOWN] = Math.max(columns[TOWN], textWidth(rowValue(i, TOWN)) + 3);
        columns[CONTACT] = Math.max(columns[CONTACT], textWidth(rowValue(i, CONTACT)) + 3);
        if (landscape) {
            columns[PHONE] = Math.max(columns[PHONE], textWidth(rowValue(i, PHONE)) + 3);
            columns[EMAIL] = Math.max(columns[EMAIL], textWidth(rowValue(i, EMAIL)) + 3);
        }
    }

    columns[STREET] = Math.min(columns[STREET], 45);
    columns[TOWN] = Math.min(columns[TOWN], 40);
    columns[CONTACT] = Math.min(columns[CONTACT], 40);
    if (landscape) {
        // Nobody has a phone number: no phone column at all.
        if (columns[PHONE] <= 3)
            columns[PHONE] = 0;
        else
            columns[PHONE] = Math.min(Math.max(columns[PHONE], 30), 40);
        columns[EMAIL] = Math.min(columns[EMAIL], 55);
    }

    var others = 0;
    for (i = 0; i < columns.length; ++i) {
        if (i !== NAME)
            others += columns[i];
    }
    columns[NAME] = Math.min(paper.width - MARGIN_LEFT - MARGIN_RIGHT - others, 70);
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
        if (i !== PHONE || columns[PHONE] > 0)
            drawText(x, 24, columns[i], 0, CAPTIONS[i]);
        x += columns[i];
    }

    drawLine(MARGIN_LEFT, 30, paper.width - MARGIN_RIGHT, 30);
    setNormalFont();
    return 33;
}

function print() {
    setPen("#000", 0.5);
    setNormalFont();
    paper = paperRect();
    var landscape = orientation() === 2;
    var count = get("customers/length");
    var columns = computeColumnWidths(landscape, count);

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
            if (i !== PHONE || columns[PHONE] > 0) {
                // The number fills its column; the texts keep 2 mm apart.
                var boxWidth = i === NUMBER ? columns[i] : columns[i] - 2;
                drawText(x, y, boxWidth, 0, rowValue(row, i));
            }
            x += columns[i];
        }
        y += ROW_HEIGHT;
    }
}

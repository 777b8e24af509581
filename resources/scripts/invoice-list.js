// The invoice list report ("Laskuluettelo"), drawn from an
// InvoiceListPrintModel. Lengths are millimetres from the paper's top-left
// corner, font sizes points. ECMAScript 5 only.

var MARGIN_LEFT = 15;
var MARGIN_RIGHT = 15;
var MARGIN_TOP = 10;
var MARGIN_BOTTOM = 20;
var FONT_FAMILY = "Arial";
var ROW_HEIGHT = 6;
var ROW_DATE_FORMAT = "dd.MM.yyyy";
var PRINT_DATE_FORMAT = "d.M.yyyy";

// Indexes of the columns (the model's InvoiceListColumn).
var NUMBER = 0;
var DATE = 1;
var DUE_DATE = 2;
var DELIVERY_DATE = 3;
var CUSTOMER_NUMBER = 4;
var CUSTOMER_NAME = 5;
var VAT_EXCLUDED = 6;
var VAT = 7;
var VAT_INCLUDED = 8;
var BALANCE = 9;
var REFERENCE_NUMBER = 10;

var COLUMN_KEYS = ["number", "date", "dueDate", "deliveryDate", "customerNumber", "customerName",
                   "totalAmountVatExcluded", "totalVatAmount", "totalAmountVatIncluded", "balance",
                   "referenceNumber"];
var START_WIDTHS = [8, 24, 24, 0, 5, 24, 10, 10, 10, 10, 10];
// Amounts and the reference number line up on the right.
var RIGHT_ALIGNED = [false, false, false, false, false, false, true, true, true, true, true];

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

function isShown(column) {
    return get("columns/" + COLUMN_KEYS[column]) === true;
}

function columnX(columns, column) {
    var x = MARGIN_LEFT;
    for (var i = 0; i < column; ++i)
        x += columns[i];
    return x;
}

function rowValue(row, column) {
    var prefix = "invoices/" + row + "/";
    switch (column) {
    case NUMBER:
        return getNumber(prefix + "number", 0, false);
    case DATE:
        return getDateTime(prefix + "date", ROW_DATE_FORMAT);
    case DUE_DATE:
        return getDateTime(prefix + "dueDate", ROW_DATE_FORMAT);
    case DELIVERY_DATE:
        return getDateTime(prefix + "deliveryDate", ROW_DATE_FORMAT);
    case CUSTOMER_NUMBER:
        return getNumber(prefix + "customer/number", 0, false);
    case CUSTOMER_NAME:
        return get(prefix + "customer/name");
    case VAT_EXCLUDED:
        return getCurrency(prefix + "totalAmountVatExcluded");
    case VAT:
        return getCurrency(prefix + "totalVatAmount");
    case VAT_INCLUDED:
        return getCurrency(prefix + "totalAmount");
    case BALANCE:
        return getCurrency(prefix + "balance");
    case REFERENCE_NUMBER:
        return get(prefix + "referenceNumber");
    }
    return "";
}

function drawCell(x, y, width, text, rightAligned) {
    if (rightAligned)
        drawTextRight(x, y, width, 0, text);
    else
        drawText(x, y, width, 0, text);
}

function computeColumnWidths() {
    var columns = START_WIDTHS.slice(0);
    var count = get("invoices/length");
    var i;

    setNormalFont();
    for (i = 0; i < count; ++i) {
        columns[NUMBER] = Math.max(columns[NUMBER], textWidth(rowValue(i, NUMBER)) + 3);
        columns[CUSTOMER_NUMBER] = Math.max(columns[CUSTOMER_NUMBER],
                                            textWidth(rowValue(i, CUSTOMER_NUMBER)) + 1.5);
        columns[CUSTOMER_NAME] = Math.max(columns[CUSTOMER_NAME], textWidth(rowValue(i, CUSTOMER_NAME)) + 3);
        columns[REFERENCE_NUMBER] = Math.max(columns[REFERENCE_NUMBER],
                                             textWidth(rowValue(i, REFERENCE_NUMBER)) + 3);
        if (get("invoices/" + i + "/hasDeliveryDate") === true)
            columns[DELIVERY_DATE] = 27;
    }

    // getCurrency rather than formatCurrency(get(...)): the grand totals
    // may pass the 32-bit range in which numbers reach the script.
    setBoldFont();
    columns[VAT_EXCLUDED] = Math.max(columns[VAT_EXCLUDED], textWidth("Veroton") + 3,
                                     textWidth(getCurrency("totalAmountVatExcluded")) + 3);
    columns[VAT] = Math.max(columns[VAT], textWidth("ALV") + 3, textWidth(getCurrency("totalVatAmount")) + 3);
    columns[VAT_INCLUDED] = Math.max(columns[VAT_INCLUDED], textWidth("Loppusumma") + 3,
                                     textWidth(getCurrency("totalAmount")) + 3);
    columns[BALANCE] = Math.max(columns[BALANCE], textWidth("Avoin saldo") + 3,
                                textWidth(getCurrency("totalBalance")) + 3);
    columns[REFERENCE_NUMBER] = Math.max(columns[REFERENCE_NUMBER], textWidth("Viitenumero") + 3);

    for (i = 0; i < columns.length; ++i) {
        if (!isShown(i))
            columns[i] = 0;
    }

    if (isShown(CUSTOMER_NUMBER) && !isShown(CUSTOMER_NAME))
        columns[CUSTOMER_NUMBER] = Math.max(columns[CUSTOMER_NUMBER], textWidth("Saaja") + 3);

    setNormalFont();
    var room = paper.width - MARGIN_LEFT - MARGIN_RIGHT;
    var sum = 0;
    for (i = 0; i < columns.length; ++i)
        sum += columns[i];
    if (sum > room)
        columns[CUSTOMER_NAME] = Math.max(0, room - (sum - columns[CUSTOMER_NAME]));

    return columns;
}

function printHeader(pageNumber, columns) {
    var width = paper.width - MARGIN_LEFT - MARGIN_RIGHT;
    var dateX = paper.width - MARGIN_RIGHT - 40;
    var y = MARGIN_TOP;

    setHeadingFont();
    drawTextHCenter(MARGIN_LEFT, y, width, 0, "Laskuluettelo");

    setNormalFont();
    drawText(MARGIN_LEFT, y, 65, 0, get("name"));
    drawTextRight(dateX, y, 40, 0, currentDateTime(PRINT_DATE_FORMAT));

    y = 17;
    drawTextRight(dateX, y, 40, 0, "Sivu " + pageNumber);
    drawTextHCenter(MARGIN_LEFT, y, width, 0, get("criteria/0"));
    if (get("criteria/length") >= 2) {
        y = 22;
        drawTextHCenter(MARGIN_LEFT, y, width, 0, get("criteria/1"));
    }

    y += 8;
    setBoldFont();
    var captions = ["Nro", "Päivämäärä", "Eräpäivä", "Toimituspäivä", "", "", "Veroton", "ALV",
                    "Verollinen", "Avoin saldo", "Viitenumero"];
    if (!isShown(VAT_EXCLUDED) && !isShown(VAT))
        captions[VAT_INCLUDED] = "Loppusumma";
    for (var i = 0; i < columns.length; ++i) {
        if (i === CUSTOMER_NUMBER || i === CUSTOMER_NAME || !isShown(i))
            continue;
        drawCell(columnX(columns, i), y, columns[i], captions[i], RIGHT_ALIGNED[i]);
    }
    if (isShown(CUSTOMER_NUMBER) || isShown(CUSTOMER_NAME)) {
        drawText(columnX(columns, CUSTOMER_NUMBER), y, columns[CUSTOMER_NUMBER] + columns[CUSTOMER_NAME], 0,
                 "Saaja");
    }

    y += 6;
    drawLine(MARGIN_LEFT, y, paper.width - MARGIN_RIGHT, y);
    setNormalFont();
    return y + 3;
}

function print() {
    setPen("#000", 0.5);
    setNormalFont();
    paper = paperRect();

    var columns = computeColumnWidths();
    var bottom = paper.height - MARGIN_BOTTOM;
    var pageNumber = 1;
    var y = printHeader(pageNumber, columns);
    var count = get("invoices/length");
    var i;

    for (var row = 0; row < count; ++row) {
        if (y >= bottom) {
            newPage();
            y = printHeader(++pageNumber, columns);
        }
        var x = MARGIN_LEFT;
        for (i = 0; i < columns.length; ++i) {
            if (columns[i] > 0)
                drawCell(x, y, columns[i], rowValue(row, i), RIGHT_ALIGNED[i]);
            x += columns[i];
        }
        y += ROW_HEIGHT;
    }

    // The totals line goes where a row would, so it needs the same room.
    if (y >= bottom) {
        newPage();
        y = printHeader(++pageNumber, columns);
    }
    setBoldFont();
    drawText(MARGIN_LEFT, y, 40, 0, "Yhteensä");
    drawTextRight(columnX(columns, VAT_EXCLUDED), y, columns[VAT_EXCLUDED], 0,
                  getCurrency("totalAmountVatExcluded"));
    drawTextRight(columnX(columns, VAT), y, columns[VAT], 0, getCurrency("totalVatAmount"));
    drawTextRight(columnX(columns, VAT_INCLUDED), y, columns[VAT_INCLUDED], 0, getCurrency("totalAmount"));
    drawTextRight(columnX(columns, BALANCE), y, columns[BALANCE], 0, getCurrency("totalBalance"));
    setNormalFont();
    y += 10;

    var rates = get("vat/length");
    if (rates >= 2) {
        if (y + (rates + 1) * ROW_HEIGHT >= bottom) {
            newPage();
            y = printHeader(++pageNumber, columns);
        }
        setBoldFont();
        drawText(MARGIN_LEFT, y, 22, 0, "ALV-erittely");
        setNormalFont();
        drawTextRight(MARGIN_LEFT + 16, y, 25, 0, "Veroton");
        drawTextRight(MARGIN_LEFT + 41, y, 25, 0, "Vero");
        drawTextRight(MARGIN_LEFT + 66, y, 25, 0, "Verollinen");
        y += ROW_HEIGHT;
        for (i = 0; i < rates; ++i) {
            var prefix = "vat/" + i + "/";
            drawText(MARGIN_LEFT, y, 16, 0, getNumber(prefix + "percent") + " %");
            drawTextRight(MARGIN_LEFT + 16, y, 25, 0, getCurrency(prefix + "amountVatExcluded"));
            drawTextRight(MARGIN_LEFT + 41, y, 25, 0, getCurrency(prefix + "vatAmount"));
            drawTextRight(MARGIN_LEFT + 66, y, 25, 0, getCurrency(prefix + "amount"));
            y += ROW_HEIGHT;
        }
    }
}

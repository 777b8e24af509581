// The payment journal ("Suorituspäiväkirja"), drawn from a
// PaymentPrintModel. Lengths are millimetres from the paper's top-left
// corner, font sizes points. ECMAScript 5 only.

var MARGIN_LEFT = 15.0;
var MARGIN_RIGHT = 15.0;
var MARGIN_TOP = 10.0;
var MARGIN_BOTTOM = 20.0;
var FONT_FAMILY = "Arial";
var ROW_HEIGHT = 6.0;
var DATE_FORMAT = "dd.MM.yyyy";
var PRINT_DATE_FORMAT = "d.M.yyyy";

// Indexes of the columns (the model's PaymentListColumn).
var NUMBER = 0;
var DATE = 1;
var DUE_DATE = 2;
var DELIVERY_DATE = 3;
var CUSTOMER_NUMBER = 4;
var CUSTOMER_NAME = 5;
var TOTAL_AMOUNT = 6;
var PAYMENT_AMOUNT = 7;
var PAYMENT_DATE = 8;
var BANK_ACCOUNT = 9;

var COLUMN_KEYS = ["number", "date", "dueDate", "deliveryDate", "customerNumber", "customerName",
                   "totalAmount", "paymentAmount", "paymentDate", "bankAccount"];
var BASE_WIDTHS = [8.0, 24.0, 24.0, 0, 5.0, 25.0, 10.0, 10.0, 24.0, 10.0];
// Amounts are drawn right-aligned, this far from the column's right edge.
var AMOUNT_GAP = 2.5;
// boundingRect() gives widths cut down to whole device pixels, while the
// clipping of drawText() needs the text's width rounded up: a column exactly
// as wide as its measured text loses the text's last letter. The bank
// account column has no padding of its own, so it gets this much.
var FIT_ALLOWANCE = 0.5;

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

function isAmount(column) {
    return column === TOTAL_AMOUNT || column === PAYMENT_AMOUNT;
}

function rowValue(row, column) {
    var prefix = "payments/" + row + "/";
    switch (column) {
    case NUMBER:
        return getNumber(prefix + "invoice/number", 0, false);
    case DATE:
        return getDateTime(prefix + "invoice/date", DATE_FORMAT);
    case DUE_DATE:
        return getDateTime(prefix + "invoice/dueDate", DATE_FORMAT);
    case DELIVERY_DATE:
        return getDateTime(prefix + "invoice/deliveryDate", DATE_FORMAT);
    case CUSTOMER_NUMBER:
        return getNumber(prefix + "customer/number", 0, false);
    case CUSTOMER_NAME:
        return get(prefix + "customer/name");
    case TOTAL_AMOUNT:
        return getCurrency(prefix + "invoice/totalAmount");
    case PAYMENT_AMOUNT:
        return getCurrency(prefix + "amount");
    case PAYMENT_DATE:
        return getDateTime(prefix + "date", DATE_FORMAT);
    case BANK_ACCOUNT:
        return get(prefix + "bankAccount/shortName");
    }
    return "";
}

function computeColumnWidths() {
    var columns = BASE_WIDTHS.slice(0);
    var count = get("payments/length");
    var i;

    setNormalFont();
    for (i = 0; i < count; ++i) {
        columns[NUMBER] = Math.max(columns[NUMBER], textWidth(rowValue(i, NUMBER)) + 3.0);
        columns[CUSTOMER_NUMBER] = Math.max(columns[CUSTOMER_NUMBER],
                                            textWidth(rowValue(i, CUSTOMER_NUMBER)) + 1.5);
        columns[CUSTOMER_NAME] = Math.max(columns[CUSTOMER_NAME], textWidth(rowValue(i, CUSTOMER_NAME)) + 3.0);
        columns[BANK_ACCOUNT] = Math.max(columns[BANK_ACCOUNT], textWidth(rowValue(i, BANK_ACCOUNT)) + FIT_ALLOWANCE);
        if (get("payments/" + i + "/invoice/hasDeliveryDate") === true)
            columns[DELIVERY_DATE] = 27.0;
    }

    // getCurrency rather than formatCurrency(get(...)): the totals may pass
    // the 32-bit range in which numbers reach the script.
    setBoldFont();
    columns[TOTAL_AMOUNT] = Math.max(columns[TOTAL_AMOUNT], textWidth("Loppusumma") + 3.0,
                                     textWidth(getCurrency("totalAmount")) + 6.0);
    columns[PAYMENT_AMOUNT] = Math.max(columns[PAYMENT_AMOUNT], textWidth("Suoritus") + 6.0,
                                       textWidth(getCurrency("totalPaymentAmount")) + 6.0);
    columns[BANK_ACCOUNT] = Math.max(columns[BANK_ACCOUNT], textWidth("Pankkitili") + FIT_ALLOWANCE);

    for (i = 0; i < columns.length; ++i) {
        if (!isShown(i))
            columns[i] = 0;
    }

    if (isShown(CUSTOMER_NUMBER) && !isShown(CUSTOMER_NAME))
        columns[CUSTOMER_NUMBER] = Math.max(columns[CUSTOMER_NUMBER], textWidth("Maksaja") + 3.0);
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
    var dateX = paper.width - MARGIN_RIGHT - 40.0;
    var y = MARGIN_TOP;
    var i;

    setHeadingFont();
    drawTextHCenter(MARGIN_LEFT, y, width, 0, "Suorituspäiväkirja");

    setNormalFont();
    drawText(MARGIN_LEFT, y, 65.0, 0, get("name"));
    drawTextRight(dateX, y, 40.0, 0, currentDateTime(PRINT_DATE_FORMAT));

    y += 7.0;
    drawTextRight(dateX, y, 40.0, 0, "Sivu " + pageNumber);
    drawTextHCenter(MARGIN_LEFT, y, width, 0, get("criteria/0"));
    var lines = get("criteria/length");
    for (i = 1; i < lines; ++i) {
        y += 5.0;
        drawTextHCenter(MARGIN_LEFT, y, width, 0, get("criteria/" + i));
    }

    y += 8.0;
    setBoldFont();
    var captions = ["Nro", "Päivämäärä", "Eräpäivä", "Toimituspäivä", "", "", "Loppusumma", "Suoritus",
                    "Maksupäivä", "Pankkitili"];
    for (i = 0; i < columns.length; ++i) {
        if (i === CUSTOMER_NUMBER || i === CUSTOMER_NAME || !isShown(i))
            continue;
        if (isAmount(i))
            drawTextRight(columnX(columns, i), y, columns[i] - AMOUNT_GAP, 0, captions[i]);
        else
            drawText(columnX(columns, i), y, columns[i], 0, captions[i]);
    }
    if (isShown(CUSTOMER_NUMBER) || isShown(CUSTOMER_NAME)) {
        drawText(columnX(columns, CUSTOMER_NUMBER), y, columns[CUSTOMER_NUMBER] + columns[CUSTOMER_NAME], 0,
                 "Maksaja");
    }

    y += 6.0;
    drawLine(MARGIN_LEFT, y, paper.width - MARGIN_RIGHT, y);
    setNormalFont();
    return y + 3.0;
}

function print() {
    setPen("#000", 0.5);
    setNormalFont();
    paper = paperRect();

    var columns = computeColumnWidths();
    var bottom = paper.height - MARGIN_BOTTOM;
    var pageNumber = 1;
    var y = printHeader(pageNumber, columns);
    var count = get("payments/length");

    for (var row = 0; row < count; ++row) {
        if (y >= bottom) {
            newPage();
            y = printHeader(++pageNumber, columns);
        }
        var x = MARGIN_LEFT;
        for (var i = 0; i < columns.length; ++i) {
            if (columns[i] > 0) {
                if (isAmount(i))
                    drawTextRight(x, y, columns[i] - AMOUNT_GAP, 0, rowValue(row, i));
                else
                    drawText(x, y, columns[i], 0, rowValue(row, i));
            }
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
    drawText(MARGIN_LEFT, y, 40.0, 0, "Yhteensä");
    drawTextRight(columnX(columns, TOTAL_AMOUNT), y, columns[TOTAL_AMOUNT] - AMOUNT_GAP, 0,
                  getCurrency("totalAmount"));
    drawTextRight(columnX(columns, PAYMENT_AMOUNT), y, columns[PAYMENT_AMOUNT] - AMOUNT_GAP, 0,
                  getCurrency("totalPaymentAmount"));
    setNormalFont();
}

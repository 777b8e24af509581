// The built-in invoice layout ("Oletuslaskupohja").
//
// Draws every invoice of the model as an A4 document of its type: invoice,
// interest-on-arrears invoice, credit note, payment reminder, receipt or
// delivery note, in Finnish, Swedish or English, with the Finnish bank
// transfer form and its barcode at the foot of the last page.
//
// Positions and sizes are millimetres from the paper's top left corner,
// font sizes points. Only ES5: the engine is Duktape.

var MARGIN_LEFT = 20.0;
var MARGIN_RIGHT = 15.0;
var MARGIN_TOP = 10.0;
var HEADER_TOP = 22.0;
var HEADER_WIDTH = 80.0;
var HEADER_ROW_HEIGHT = 9.0;
var COL1_LEFT = 115.0;
var COL2_LEFT = 155.0;
var FONT_FAMILY = "Arial";
var FONT_SIZE_ADDRESS = 12;
var FONT_SIZE_HEADING = 14;
var FONT_SIZE_SMALL = 8;
var FONT_SIZE_ITEMS = 9;
var FONT_SIZE_NORMAL = 10;
var TEXT_COLOR = "#000";
var LINE_WIDTH_NORMAL = 0.3;
var LINE_WIDTH_THICK = 0.5;
// true gives the unit a column of its own instead of appending it to the
// quantity.
var UNIT_COL = false;
var PRODUCT_NUMBER_VISIBLE = true;
// false hides every amount, discount and VAT column of delivery notes.
var AMOUNT_VISIBLE_IN_DELIVERY_NOTE = true;

var TYPE_PAYMENT_REMINDER = 3;
var TYPE_RECEIPT = 4;
var TYPE_DELIVERY_NOTE = 5;

// settings/invoiceItemOptions
var ITEM_OPTION_DESCRIPTION = 2;
var ITEM_OPTION_PRODUCT_AND_DESCRIPTION = 3;

// Width of the item table and the notice text.
var TABLE_WIDTH = 175.0;

var trFI = {
    invoiceTypes: ["LASKU", "KORKOLASKU", "HYVITYSLASKU", "MAKSUMUISTUTUS", "KUITTI", "LÄHETE"],
    invoiceNumber: "Laskun numero",
    deliveryNoteNumber: "Lähetteen numero",
    date: "Päivämäärä",
    yourRef: "Viitteenne",
    ourRef: "Viitteemme",
    customerNumber: "Asiakasnumero",
    customersVatNumber: "Asiakkaan Y-tunnus",
    delivery: "Toimitus",
    paymentTerms: "Maksuehdot",
    periodForComplaints: "Huomautusaika",
    interestOnArrears: "Viivästyskorko",
    dateFormat: "d.M.yyyy",
    description: "Selite",
    productAndDescription: "Tuote / selite",
    product: "Tuote",
    quantity: "Määrä",
    unit: "Yksikkö",
    unitPrice: "à-hinta",
    discountPercent: "Ale-%",
    vatExcluded: "Veroton",
    vatPercent: "ALV-%",
    vat: "ALV",
    vatIncluded: "Verollinen",
    vatIncluded2: "Yhteensä",
    breakdownOfVat: "ALV-erittely",
    dueDateUC: "ERÄPÄIVÄ",
    refNumberUC: "VIITENUMERO",
    totalUC: "YHTEENSÄ",
    eurUC: "EUR",
    telNumberPrefix: "Puh. ",
    ibanPrefix: "IBAN: ",
    bicPrefix: "BIC: ",
    businessIdPrefix: "Y-tunnus: ",
    vatNumberPrefix: "VAT-numero: ",
    vatNumberVisible: false,
    creditTransfer: "TILISIIRTO. GIRERING",
    iban: "IBAN",
    bic: "BIC",
    recipientsNumber: "Saajan\ntilinumero\nMottagarens\nkontonummer",
    recipient: "Saaja\nMottagare",
    payer: "Maksajan\nnimi ja\nosoite\nBetalarens\nnamn och\nadress",
    signature: "Allekirjoitus\nUnderskrift",
    fromAccount: "Tililtä nro\nFrån konto nr",
    refNumber: "Viitenumero\nRef.nr",
    dueDate: "Eräpäivä\nFörfallodag",
    euro: "Euro",
    paid: "MAKSETTU",
    immediately: "HETI",
    creditTransferText: "Maksu välitetään saajalle maksujenvälityksen ehtojen\n" +
        "mukaisesti ja vain maksajan ilmoittaman tilinumeron\n" +
        "perusteella.\n" +
        "Betalningen förmedlas till mottagaren enligt villkoren\n" +
        "för betalningsförmedling och endast till det\n" +
        "kontonummer som betalaren angivit.",
    columnWidths: [53, 18, 0, 18, 13, 18, 15, 18, 22],
    vatColumnWidths: [15, 25, 25, 25],
    // The stored texts are Finnish already.
    translatePaymentTerms: function (text) { return text; },
    translatePeriodForComplaints: function (text) { return text; }
};

var trSV = {
    invoiceTypes: ["FAKTURA", "RÄNTEFAKTURA", "KREDITNOTA", "BETALNINGSPÅMINNELSE", "KVITTO", "FÖLJEBREV"],
    invoiceNumber: "Fakturans nummer",
    deliveryNoteNumber: "Följebrevs nummer",
    date: "Datum",
    yourRef: "Er referens",
    ourRef: "Vår referens",
    customerNumber: "Kundnummer",
    customersVatNumber: "Kundens FO-nummer",
    delivery: "Leverans",
    paymentTerms: "Betalningsvillkor",
    periodForComplaints: "Anmärkningstid",
    interestOnArrears: "Dröjsmålsränta",
    dateFormat: "d.M.yyyy",
    description: "Beskrivning",
    productAndDescription: "Produkt / beskrivning",
    product: "Produkt",
    quantity: "Antal",
    unit: "Enhet",
    unitPrice: "à-pris",
    discountPercent: "Rabatt %",
    vatExcluded: "Momsfritt",
    vatPercent: "Moms-%",
    vat: "Moms",
    vatIncluded: "Sammanlagt",
    vatIncluded2: "Sammanlagt",
    breakdownOfVat: "Moms uppdelning",
    dueDateUC: "FÖRFALLODAG",
    refNumberUC: "REFERENSNUMMER",
    totalUC: "TOTALT",
    eurUC: "EUR",
    telNumberPrefix: "Tel: ",
    ibanPrefix: "IBAN: ",
    bicPrefix: "BIC: ",
    businessIdPrefix: "FO-nummer: ",
    vatNumberPrefix: "VAT-nummer: ",
    vatNumberVisible: true,
    creditTransfer: trFI.creditTransfer,
    iban: "IBAN",
    bic: "BIC",
    recipientsNumber: trFI.recipientsNumber,
    recipient: trFI.recipient,
    payer: trFI.payer,
    signature: trFI.signature,
    fromAccount: trFI.fromAccount,
    refNumber: trFI.refNumber,
    dueDate: trFI.dueDate,
    euro: "Euro",
    paid: "BETALD",
    immediately: "OMEDELBART",
    creditTransferText: trFI.creditTransferText,
    columnWidths: [50, 18, 0, 18, 16, 18, 15, 18, 22],
    vatColumnWidths: [22, 25, 25, 25],
    translatePaymentTerms: function (text) { return text.replace(/(\d) päivää netto/, "$1 dagar netto"); },
    translatePeriodForComplaints: function (text) { return text.replace(/(\d) päivää/, "$1 dagar"); }
};

var trEN = {
    invoiceTypes: ["INVOICE", "INTEREST INVOICE", "CREDIT NOTE", "REMINDER", "RECEIPT", "DELIVERY NOTE"],
    invoiceNumber: "Invoice number",
    deliveryNoteNumber: "Delivery note number",
    date: "Date",
    yourRef: "Your reference",
    ourRef: "Our reference",
    customerNumber: "Customer number",
    customersVatNumber: "Customer's VAT number",
    delivery: "Delivery",
    paymentTerms: "Terms of payment",
    periodForComplaints: "Period for complaints",
    interestOnArrears: "Interest on arrears",
    dateFormat: "yyyy-MM-dd",
    description: "Description",
    productAndDescription: "Product / description",
    product: "Product",
    quantity: "Quantity",
    unit: "Unit",
    unitPrice: "Unit price",
    discountPercent: "Discount %",
    vatExcluded: "VAT excl.",
    vatPercent: "VAT %",
    vat: "VAT",
    vatIncluded: "Total",
    vatIncluded2: "Total",
    breakdownOfVat: "Breakdown of VAT",
    dueDateUC: "DUE DATE",
    refNumberUC: "REFERENCE NUMBER",
    totalUC: "TOTAL",
    eurUC: "EUR",
    telNumberPrefix: "Tel.: ",
    ibanPrefix: "IBAN: ",
    bicPrefix: "BIC: ",
    businessIdPrefix: "Business ID: ",
    vatNumberPrefix: "VAT number: ",
    vatNumberVisible: true,
    creditTransfer: "CREDIT TRANSFER",
    iban: "IBAN",
    bic: "BIC",
    recipientsNumber: "Recipient's\naccount\nnumber",
    recipient: "Recipient",
    payer: "Payer's\nname and\naddress",
    signature: "Signature",
    fromAccount: "From account\nno.",
    refNumber: "Ref. No.",
    dueDate: "Due date",
    euro: "Euro",
    paid: "PAID",
    immediately: "IMMEDIATELY",
    creditTransferText: "The payment will be cleared for the recipient in\n" +
        "accordance with the General terms for payment\n" +
        "transmission and only on the basis of the account\n" +
        "number given by the payer.",
    columnWidths: [49, 18, 0, 18, 19, 18, 13, 18, 22],
    vatColumnWidths: [22, 25, 25, 25],
    translatePaymentTerms: function (text) { return text.replace(/(\d) päivää netto/, "$1 days net"); },
    translatePeriodForComplaints: function (text) { return text.replace(/(\d) päivää/, "$1 days"); }
};

var translations = { fi: trFI, sv: trSV, en: trEN };

// A model text, or the empty string for a key the model does not know.
function text(key) {
    var value = get(key);
    if (value === undefined || value === null)
        return "";
    return String(value);
}

function addLine(lines, line) {
    if (line !== "")
        lines.push(line);
}

function font(size, style) {
    setFont(FONT_FAMILY, size, style || "normal");
}

// The customer's language, else the company's default; Finnish for any
// code without a table.
function invoiceLanguage(invoiceKey) {
    var language = get(invoiceKey + "customer/language");
    if (language === "")
        language = get("settings/language");
    if (typeof language === "string" && translations.hasOwnProperty(language))
        return translations[language];
    return trFI;
}

function rfCreditorReferenceEnabled(invoiceKey) {
    return false;
}

function referenceText(doc) {
    return text(doc.key + (rfCreditorReferenceEnabled(doc.key) ? "referenceNumberRf" : "referenceNumber"));
}

function print() {
    setLocale("fi");
    var count = get("invoices/length");
    for (var i = 0; i < count; i++) {
        if (i > 0)
            newPage();
        printInvoice(i);
    }
}

function printInvoice(index) {
    var key = "invoices/" + index + "/";
    var type = get(key + "type");
    var paper = paperRect();
    var doc = {
        key: key,
        tr: invoiceLanguage(key),
        type: type,
        paper: paper,
        page: 1,
        rowCount: get(key + "items/length"),
        columns: null
    };
    doc.columns = columnOptions(doc);

    var rowsEnd = paper.height - 45;
    var footerTop = paper.height - 40;

    var tableTop = printAddressAndHeader(doc);
    var table = printItems(doc, 0, tableTop, rowsEnd);
    while (table.next < doc.rowCount) {
        printFooter(doc, footerTop);
        startNextPage(doc);
        tableTop = printAddressAndHeader(doc);
        table = printItems(doc, table.next, tableTop, rowsEnd);
    }

    var notice = text(key + "noticeText1");
    if (type === TYPE_PAYMENT_REMINDER) {
        var reminder = get("settings/reminderText");
        if (typeof reminder === "string" && reminder !== "")
            notice = notice === "" ? reminder : notice + "\n\n" + reminder;
    }
    var noticeWidth = paper.width - 35;
    var noticeHeight = 0;
    if (notice !== "") {
        font(FONT_SIZE_ITEMS);
        setLineHeight(4.5);
        noticeHeight = boundingRect(MARGIN_LEFT, 0, noticeWidth, paper.height, notice).height + 5;
        setLineHeight(-1);
    }

    var rateCount = get(key + "vat/length");
    var vatVisible = rateCount > 1 && type !== TYPE_DELIVERY_NOTE;
    var vatHeight = vatVisible ? (rateCount + 1) * 5 + 5 : 0;
    var formVisible = type !== TYPE_DELIVERY_NOTE;

    var anchor = paper.height - 30 - vatHeight - noticeHeight - (formVisible ? 95 : 10);
    if (table.y > anchor) {
        printFooter(doc, footerTop);
        startNextPage(doc);
        printAddressAndHeader(doc);
    }
    if (doc.page > 1)
        printPageNumber(doc);

    var y = anchor;
    if (notice !== "") {
        font(FONT_SIZE_ITEMS);
        setLineHeight(4.5);
        drawText(MARGIN_LEFT, y, noticeWidth, noticeHeight, notice);
        setLineHeight(-1);
        y += noticeHeight;
    }
    if (vatVisible) {
        printVatDetails(doc, y, rateCount);
        y += vatHeight;
    }
    printFooter(doc, y);
    if (formVisible)
        printForm(doc, y + 30);
}

// Numbers the page just finished and turns to the next one.
function startNextPage(doc) {
    printPageNumber(doc);
    newPage();
    doc.page++;
}

function printPageNumber(doc) {
    font(FONT_SIZE_NORMAL);
    drawTextRight(doc.paper.width - MARGIN_RIGHT - 10, MARGIN_TOP, 10, String(doc.page));
}

// Returns the top of the item table.
function printAddressAndHeader(doc) {
    printAddress(doc);
    if (doc.type === TYPE_DELIVERY_NOTE)
        return printDeliveryNoteHeader(doc);
    return printInvoiceHeader(doc);
}

function printAddress(doc) {
    var key = doc.key;
    setPen(TEXT_COLOR, LINE_WIDTH_NORMAL);
    font(FONT_SIZE_ADDRESS);

    var buyerTop = 36;
    if (get("seller/hasLogo") === true) {
        var logoHeight = get("settings/logoHeight");
        drawImage(25, 12, 85, logoHeight, "seller/logo");
        buyerTop = 12 + logoHeight + 7;
    } else {
        drawText(25, 12, 80, text("seller/name"));
        drawText(25, 17.5, 80, text("seller/streetName"));
        drawText(25, 23, 80, text("seller/postCode") + " " + text("seller/townName"));
    }

    var lines = [];
    addLine(lines, text(key + "customer/name"));
    addLine(lines, text(key + "customer/contact"));
    addLine(lines, text(key + "customer/streetName"));
    lines.push(text(key + "customer/postCode") + " " + text(key + "customer/townName"));
    addLine(lines, text(key + "customer/country"));
    setLineHeight(5.5);
    drawText(25, buyerTop, 80, 30, lines.join("\n"));
    setLineHeight(-1);

    var title = doc.tr.invoiceTypes[doc.type];
    font(FONT_SIZE_HEADING, "bold");
    drawText(COL1_LEFT, MARGIN_TOP, HEADER_WIDTH, title === undefined ? "" : title);
}

function headerCell(row, column, label, value, width) {
    var x = (column === 0 ? COL1_LEFT : COL2_LEFT) + 0.8;
    var top = HEADER_TOP + row * HEADER_ROW_HEIGHT;
    font(FONT_SIZE_SMALL);
    drawText(x, top + 0.5, 40, label);
    font(FONT_SIZE_NORMAL);
    drawText(x, top + 4, width === undefined ? 40 : width, value);
}

function headerGrid(rows, splitRows) {
    setPen(TEXT_COLOR, LINE_WIDTH_NORMAL);
    var right = COL1_LEFT + HEADER_WIDTH;
    for (var i = 0; i <= rows; i++) {
        var y = HEADER_TOP + i * HEADER_ROW_HEIGHT;
        drawLine(COL1_LEFT, y, right, y);
    }
    drawLine(COL1_LEFT, HEADER_TOP, COL1_LEFT, HEADER_TOP + rows * HEADER_ROW_HEIGHT);
    for (var j = 0; j < splitRows.length; j++) {
        var first = splitRows[j][0];
        var last = splitRows[j][1];
        drawLine(COL2_LEFT, HEADER_TOP + first * HEADER_ROW_HEIGHT,
                 COL2_LEFT, HEADER_TOP + (last + 1) * HEADER_ROW_HEIGHT);
    }
}

function deliveryText(doc) {
    var delivery = text(doc.key + "delivery");
    if (get(doc.key + "hasDeliveryDate") === true) {
        var date = getDateTime(doc.key + "deliveryDate", doc.tr.dateFormat);
        delivery = delivery === "" ? date : delivery + " " + date;
    }
    return delivery;
}

function printInvoiceHeader(doc) {
    var key = doc.key;
    var tr = doc.tr;
    headerGrid(6, [[0, 2], [5, 5]]);
    headerCell(0, 0, tr.date, getDateTime(key + "date", tr.dateFormat));
    headerCell(0, 1, tr.invoiceNumber, getNumber(key + "number", 0, false));
    headerCell(1, 0, tr.customerNumber, getNumber(key + "customer/number", 0, false));
    headerCell(1, 1, tr.yourRef, text(key + "buyerRef"));
    headerCell(2, 0, tr.customersVatNumber, text(key + "customer/vatNumber"));
    headerCell(2, 1, tr.ourRef, text(key + "sellerRef"));
    headerCell(3, 0, tr.delivery, deliveryText(doc), 80);
    headerCell(4, 0, tr.paymentTerms, tr.translatePaymentTerms(text(key + "paymentTerms")), 80);
    headerCell(5, 0, tr.periodForComplaints, tr.translatePeriodForComplaints(text(key + "periodForComplaints")));
    headerCell(5, 1, tr.interestOnArrears, getNumber(key + "interestOnArrears") + " %");
    return 86;
}

function printDeliveryNoteHeader(doc) {
    var key = doc.key;
    var tr = doc.tr;
    headerGrid(4, [[0, 2]]);
    headerCell(0, 0, tr.date, getDateTime(key + "date", tr.dateFormat));
    headerCell(0, 1, tr.deliveryNoteNumber, getNumber(key + "number", 0, false));
    headerCell(1, 0, tr.customerNumber, getNumber(key + "customer/number", 0, false));
    headerCell(1, 1, tr.yourRef, text(key + "buyerRef"));
    headerCell(2, 0, tr.periodForComplaints, text(key + "periodForComplaints"));
    headerCell(2, 1, tr.ourRef, text(key + "sellerRef"));
    headerCell(3, 0, tr.delivery, deliveryText(doc), 80);
    return 81;
}

// Which columns the item table shows and how wide they are: 0 product or
// text, 1 quantity, 2 unit, 3 unit price, 4 discount %, 5 total without
// VAT, 6 VAT %, 7 VAT, 8 total with VAT.
function columnOptions(doc) {
    var discount = false;
    var vat = false;
    for (var i = 0; i < doc.rowCount; i++) {
        var row = doc.key + "items/" + i + "/";
        if (get(row + "discountPercent") !== 0)
            discount = true;
        if (get(row + "vatRate") !== 0)
            vat = true;
    }
    var amounts = doc.type !== TYPE_DELIVERY_NOTE || AMOUNT_VISIBLE_IN_DELIVERY_NOTE;
    if (!amounts) {
        discount = false;
        vat = false;
    }

    var widths = doc.tr.columnWidths.slice(0);
    if (!discount) {
        widths[0] += widths[4];
        widths[4] = 0;
    }
    if (!vat) {
        widths[0] += widths[5] + widths[6] + widths[7] - 19;
        widths[3] += 9;
        widths[4] += 5;
        widths[5] = widths[6] = widths[7] = 0;
        widths[8] += 5;
    }
    if (!amounts) {
        widths[0] += widths[3] + widths[4] + widths[8];
        widths[3] = widths[4] = widths[8] = 0;
    }
    if (UNIT_COL) {
        widths[2] = vat ? 18 : 22;
        widths[0] -= widths[2];
    }

    var lefts = [];
    var x = MARGIN_LEFT;
    for (var c = 0; c < widths.length; c++) {
        lefts.push(x);
        x += widths[c];
    }
    return { discount: discount, vat: vat, amounts: amounts, widths: widths, lefts: lefts };
}

function cellRight(columns, column, y, value) {
    drawTextRight(columns.lefts[column], y, columns.widths[column], value);
}

// Draws the rows from first on as far as they fit above bottom. Returns the
// first row not drawn (rowCount when all are) and the y the table reached.
function printItems(doc, first, top, bottom) {
    var key = doc.key;
    var tr = doc.tr;
    var columns = doc.columns;
    var widths = columns.widths;
    var lefts = columns.lefts;
    var option = get("settings/invoiceItemOptions");

    font(FONT_SIZE_ITEMS, "bold");
    var heading = tr.product;
    if (option === ITEM_OPTION_DESCRIPTION)
        heading = tr.description;
    else if (option === ITEM_OPTION_PRODUCT_AND_DESCRIPTION)
        heading = tr.productAndDescription;
    drawText(lefts[0], top, widths[0], heading);
    cellRight(columns, 1, top, tr.quantity);
    if (UNIT_COL)
        cellRight(columns, 2, top, tr.unit);
    if (columns.amounts)
        cellRight(columns, 3, top, tr.unitPrice);
    if (columns.discount)
        cellRight(columns, 4, top, tr.discountPercent);
    if (columns.vat) {
        cellRight(columns, 5, top, tr.vatExcluded);
        cellRight(columns, 6, top, tr.vatPercent);
        cellRight(columns, 7, top, tr.vat);
    }
    if (columns.amounts)
        cellRight(columns, 8, top, columns.vat ? tr.vatIncluded : tr.vatIncluded2);

    setPen(TEXT_COLOR, LINE_WIDTH_THICK);
    drawLine(MARGIN_LEFT, top + 6, MARGIN_LEFT + TABLE_WIDTH, top + 6);
    setPen(TEXT_COLOR, LINE_WIDTH_NORMAL);

    font(FONT_SIZE_ITEMS);
    setLineHeight(4.0);
    var y = top + 9;
    var lineHeight = boundingRect("0").height;

    var numberWidth = 0;
    if (option !== ITEM_OPTION_DESCRIPTION && PRODUCT_NUMBER_VISIBLE) {
        var widest = 0;
        for (var n = first; n < doc.rowCount; n++) {
            var productNumber = text(key + "items/" + n + "/productNumber");
            if (productNumber !== "")
                widest = Math.max(widest, boundingRect(productNumber).width);
        }
        numberWidth = widest + 4;
    }
    var fullLeft = lefts[0] + numberWidth;
    var fullWidth = TABLE_WIDTH - numberWidth;

    var r = first;
    for (; r < doc.rowCount; r++) {
        var row = key + "items/" + r + "/";
        var quantity = get(row + "quantity");
        var rowText = text(row + "text");
        var height;
        var name = "";
        if (quantity === 0) {
            height = boundingRect(fullLeft, y, fullWidth, 25, rowText).height;
        } else if (option === ITEM_OPTION_DESCRIPTION) {
            height = boundingRect(lefts[0], y, widths[0], 25, rowText).height;
        } else {
            name = text(row + "productName");
            var nameHeight = boundingRect(fullLeft, y, widths[0] - numberWidth, 25, name).height;
            height = nameHeight;
            if (option === ITEM_OPTION_PRODUCT_AND_DESCRIPTION && rowText !== "")
                height += 0.5 + boundingRect(fullLeft, y, fullWidth, 25, rowText).height;
        }
        if (quantity !== 0)
            height = Math.max(height, lineHeight);
        if (r > first && y + height + 2 >= bottom)
            break;

        if (quantity === 0) {
            drawText(fullLeft, y, fullWidth, 25, rowText);
        } else if (option === ITEM_OPTION_DESCRIPTION) {
            drawText(lefts[0], y, widths[0], 25, rowText);
        } else {
            if (numberWidth > 0)
                drawText(lefts[0], y, numberWidth, text(row + "productNumber"));
            drawText(fullLeft, y, widths[0] - numberWidth, 25, name);
            if (option === ITEM_OPTION_PRODUCT_AND_DESCRIPTION && rowText !== "")
                drawText(fullLeft, y + nameHeight + 0.5, fullWidth, 25, rowText);
        }

        if (quantity !== 0) {
            var quantityText = getNumber(row + "quantity");
            var unit = text(row + "unitCode");
            if (!UNIT_COL && unit !== "")
                quantityText += " " + unit;
            cellRight(columns, 1, y, quantityText);
            if (UNIT_COL)
                cellRight(columns, 2, y, unit);
            if (columns.amounts)
                cellRight(columns, 3, y, getCurrency(row + "amountVatExcluded"));
            if (columns.discount)
                cellRight(columns, 4, y, getNumber(row + "discountPercent"));
            if (columns.vat) {
                cellRight(columns, 5, y, getCurrency(row + "totalAmountVatExcluded"));
                cellRight(columns, 6, y, getNumber(row + "vatRate"));
                cellRight(columns, 7, y, getCurrency(row + "totalVatAmount"));
            }
            if (columns.amounts)
                cellRight(columns, 8, y, getCurrency(row + "totalAmount"));
        }
        y += height + 2;
    }
    setLineHeight(-1);

    if (r >= doc.rowCount) {
        font(FONT_SIZE_ITEMS, "bold");
        if (columns.vat) {
            cellRight(columns, 5, y, getCurrency(key + "totalAmountVatExcluded"));
            cellRight(columns, 7, y, getCurrency(key + "totalVatAmount"));
        }
        if (columns.amounts)
            cellRight(columns, 8, y, getCurrency(key + "totalAmount"));
        y += 4;
    }
    return { next: r, y: y };
}

function printVatDetails(doc, top, rateCount) {
    var key = doc.key;
    var tr = doc.tr;
    var widths = tr.vatColumnWidths;
    var lefts = [MARGIN_LEFT];
    for (var c = 1; c < widths.length; c++)
        lefts.push(lefts[c - 1] + widths[c - 1]);

    font(FONT_SIZE_ITEMS, "bold");
    drawText(lefts[0], top, widths[0] + 8, tr.breakdownOfVat);
    font(FONT_SIZE_ITEMS);
    drawTextRight(lefts[1], top, widths[1], tr.vatExcluded);
    drawTextRight(lefts[2], top, widths[2], tr.vat);
    drawTextRight(lefts[3], top, widths[3], tr.vatIncluded);
    for (var i = 0; i < rateCount; i++) {
        var entry = key + "vat/" + i + "/";
        var y = top + (i + 1) * 5;
        drawText(lefts[0], y, widths[0], getNumber(entry + "percent") + " %");
        drawTextRight(lefts[1], y, widths[1], getCurrency(entry + "amountVatExcluded"));
        drawTextRight(lefts[2], y, widths[2], getCurrency(entry + "vatAmount"));
        drawTextRight(lefts[3], y, widths[3], getCurrency(entry + "amount"));
    }
}

function printFooter(doc, top) {
    var key = doc.key;
    var tr = doc.tr;
    var amounts = doc.columns.amounts;
    var deliveryNote = doc.type === TYPE_DELIVERY_NOTE;
    var lefts = [MARGIN_LEFT, 60, 115, 155];
    var widths = [40, 55, 40, 40];
    var right = MARGIN_LEFT + TABLE_WIDTH;
    var shown = [!deliveryNote, !deliveryNote, amounts, amounts];

    setPen(TEXT_COLOR, LINE_WIDTH_NORMAL);
    if (amounts)
        drawLine(deliveryNote ? lefts[2] : lefts[0], top, right, top);
    drawLine(MARGIN_LEFT, top + HEADER_ROW_HEIGHT, right, top + HEADER_ROW_HEIGHT);
    for (var i = 0; i < lefts.length; i++) {
        if (shown[i])
            drawLine(lefts[i], top, lefts[i], top + HEADER_ROW_HEIGHT);
    }
    if (amounts)
        drawLine(right, top, right, top + HEADER_ROW_HEIGHT);

    if (!deliveryNote) {
        font(FONT_SIZE_SMALL);
        drawText(lefts[0] + 0.8, top + 0.5, widths[0], tr.dueDateUC);
        drawText(lefts[1] + 0.8, top + 0.5, widths[1], tr.refNumberUC);
        font(FONT_SIZE_NORMAL);
        drawText(lefts[0] + 0.8, top + 4, widths[0], getDateTime(key + "dueDate", tr.dateFormat));
        drawText(lefts[1] + 0.8, top + 4, widths[1], referenceText(doc));
    }
    if (amounts) {
        font(FONT_SIZE_NORMAL, "bold");
        drawText(lefts[2] + 0.8, top + 0.5, widths[2], tr.totalUC);
        font(FONT_SIZE_SMALL);
        drawText(lefts[3] + 0.8, top + 0.5, widths[3], tr.eurUC);
        font(FONT_SIZE_NORMAL);
        drawTextRight(lefts[3], top + 4, widths[3] - 1.6, getCurrency(key + "totalAmount"));
    }

    var y = top + 12;
    font(FONT_SIZE_SMALL);
    drawText(MARGIN_LEFT, y, 40, text("seller/name"));
    drawText(MARGIN_LEFT, y + 4.5, 40, text("seller/streetName"));
    drawText(MARGIN_LEFT, y + 9, 40, text("seller/postCode") + " " + text("seller/townName"));

    var contactY = y;
    var phone = text("seller/phoneNumber");
    if (phone !== "") {
        drawText(60, contactY, 55, tr.telNumberPrefix + phone);
        contactY += 4.5;
    }
    var webAddress = text("seller/webAddress");
    if (webAddress !== "") {
        drawText(60, contactY, 55, webAddress);
        contactY += 4.5;
    }
    var emailAddress = text("seller/emailAddress");
    if (emailAddress !== "")
        drawText(60, contactY, 55, emailAddress);

    if (get("seller/bankAccounts/length") > 0) {
        drawText(115, y, 48, tr.ibanPrefix + text("seller/bankAccounts/0/iban"));
        drawText(115, y + 4.5, 48, tr.bicPrefix + text("seller/bankAccounts/0/bic"));
    }
    var vatNumber = text("seller/vatNumber");
    var businessId = text("seller/businessId");
    if (tr.vatNumberVisible && vatNumber !== "")
        drawText(115, y + 9, 48, tr.vatNumberPrefix + vatNumber);
    else if (businessId !== "")
        drawText(115, y + 9, 48, tr.businessIdPrefix + businessId);

    drawText(163, y, 40, text("settings/footerText1"));
    drawText(163, y + 4.5, 40, text("settings/footerText2"));
    drawText(163, y + 9, 40, text("settings/footerText3"));
}

// The Finnish bank transfer form with its top at top.
function printForm(doc, top) {
    var key = doc.key;
    var tr = doc.tr;
    var type = doc.type;
    var t = top;

    setPen(TEXT_COLOR, LINE_WIDTH_THICK);
    drawLine(5, t + 16.9, 203.8, t + 16.9);
    drawLine(5, t + 31.7, 112.4, t + 31.7);
    drawLine(5, t + 61.3, 203.8, t + 61.3);
    drawLine(5, t + 69.8, 203.8, t + 69.8);
    drawLine(112.4, t + 52.8, 203.8, t + 52.8);
    drawLine(21, t + 57.3, 112.4, t + 57.3);
    drawLine(21, t, 21, t + 31.7);
    drawLine(21, t + 61.3, 21, t + 69.8);
    drawLine(112.4, t, 112.4, t + 69.8);
    drawLine(128, t + 52.8, 128, t + 69.8);
    drawLine(161, t + 61.3, 161, t + 69.8);

    font(7);
    setLineHeight(2.5);
    drawTextRight(1, t + 2, 19, 10, tr.recipientsNumber);
    drawTextRight(1, t + 20, 19, 10, tr.recipient);
    drawTextRight(1, t + 33, 19, 20, tr.payer);
    drawTextRight(1, t + 54, 19, 10, tr.signature);
    drawTextRight(1, t + 62.5, 19, 10, tr.fromAccount);
    drawText(23, t, 40, 10, tr.iban);
    drawText(114.5, t, 40, 10, tr.bic);
    drawText(113.5, t + 54, 40, 10, tr.refNumber);
    drawText(113.5, t + 62.5, 40, 10, tr.dueDate);
    drawText(162.5, t + 62.5, 40, 10, tr.euro);
    font(6);
    drawText(151, t + 73.5, 80, 20, tr.creditTransferText);

    // Reads upwards along the left edge of the payer's band: turned by -90
    // degrees, paper y runs along -x and paper x along y.
    font(6, "bold");
    rotate(-90);
    drawTextHCenter(-(t + 61.3), 4, 61.3 - 31.7, 10, tr.creditTransfer);
    rotate(90);

    font(FONT_SIZE_NORMAL);
    var accountCount = Math.min(get("seller/bankAccounts/length"), 3);
    var nameWidth = 0;
    for (var i = 0; i < accountCount; i++)
        nameWidth = Math.max(nameWidth, boundingRect(text("seller/bankAccounts/" + i + "/name")).width);
    nameWidth = Math.max(nameWidth + 5, 24);
    for (var a = 0; a < accountCount; a++) {
        var account = "seller/bankAccounts/" + a + "/";
        var y = t + 3 + a * 4;
        drawText(23, y, nameWidth, text(account + "name"));
        drawText(23 + nameWidth, y, 112.4 - 23 - nameWidth, text(account + "iban"));
        drawText(114.5, y, 89.3, text(account + "bic"));
    }

    drawText(23, t + 18, 89.4, text("seller/name"));
    drawText(23, t + 22, 89.4, text("seller/streetName"));
    drawText(23, t + 26, 89.4, text("seller/postCode") + " " + text("seller/townName"));

    var payer = [];
    addLine(payer, text(key + "customer/name"));
    addLine(payer, text(key + "customer/streetName"));
    var town = text(key + "customer/postCode");
    var townName = text(key + "customer/townName");
    if (town !== "" && townName !== "")
        town += " ";
    addLine(payer, town + townName);
    setLineHeight(4.0);
    drawText(23, t + 34, 89.4, 15, payer.join("\n"));
    setLineHeight(4.5);
    drawText(116, t + 20, 85, 30, text(key + "noticeText2"));
    setLineHeight(-1);

    drawText(130, t + 54.5, 73, referenceText(doc));

    var dueDate = getDateTime(key + "dueDate", "d.M.yyyy");
    if (type === TYPE_PAYMENT_REMINDER && text(key + "dueDate") < currentDate())
        dueDate = tr.immediately;
    drawText(130, t + 63.5, 30, dueDate);
    drawTextRight(160, t + 63.5, 36, type === TYPE_RECEIPT ? tr.paid : getCurrency(key + "balance"));

    if (get("settings/barcodeVisible") === true) {
        var barcode = get(key + (type === TYPE_RECEIPT ? "barcode" : "balanceBarcode"));
        if (typeof barcode === "string" && barcode !== "")
            drawBarcode128C(20, t + 79, 95, 12, barcode);
    }
}

/*
 * Finvoice-verkkolasku
 *
 * Kirjoittaa yhden laskun Finvoice-sanomaksi. Sanoman versio (1.3, 2.01 tai
 * 3.0) tulee avaimesta xmlSchemaVersion. Tyhjiä arvoja sisältäviä
 * valinnaisia elementtejä ei kirjoiteta; pakolliset elementit kirjoitetaan
 * aina. Sanoman oikeellisuuden tarkistaa skeemavalidointi.
 *
 * Luvut kirjoitetaan desimaalipilkulla ilman ryhmittelyä, päivämäärät
 * muodossa VVVVKKPP (Format="CCYYMMDD").
 */

function isNotEmpty(s) {
    return s !== undefined && s !== null && s !== "" && s !== 0 && s !== false;
}

function textElementIfNotEmpty(name, text) {
    if (isNotEmpty(text))
        textElement(name, text);
}

function attributeIfNotEmpty(name, value) {
    if (isNotEmpty(value))
        attribute(name, value);
}

function write() {
    // Puuttuva arvo (undefined tai null) tyhjänä tekstinä.
    function textOf(value) {
        return value === undefined || value === null ? "" : value;
    }

    // Aina kirjoitettava elementti: puuttuva arvo jättää sen tyhjäksi.
    function alwaysTextElement(name, text) {
        textElement(name, textOf(text));
    }

    // Elementti, jolla on yksi attribuutti ja tekstisisältö.
    function textElementWithAttribute(name, attributeName, attributeValue, text) {
        startElement(name);
        attribute(attributeName, attributeValue);
        characters(textOf(text));
        endElement(name);
    }

    function dateElement(name, key) {
        textElementWithAttribute(name, "Format", "CCYYMMDD", getDateTime(key, "yyyyMMdd"));
    }

    function amountElement(name, key) {
        textElementWithAttribute(name, "AmountCurrencyIdentifier", "EUR", getCurrency(key));
    }

    function integerText(key) {
        return getNumber(key, 0, false);
    }

    // Laskun vapaa määre (tyhjä teksti, kun sitä ei ole).
    function invoiceAttribute(name) {
        return get("invoice/attributes/" + name);
    }

    var version = get("xmlSchemaVersion");
    var major = parseInt(get("xmlSchemaVersion/major"), 10);
    if (isNaN(major))
        major = 0;

    var receiverId = get("invoice/customer/receiverId");
    if (receiverId === "")
        receiverId = get("settings/defaultReceiverId");

    processingInstruction("xml-stylesheet", "type=\"text/xsl\" href=\"Finvoice.xsl\"");
    startElement("Finvoice");
    attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    attribute("xsi:noNamespaceSchemaLocation", "Finvoice.xsd");
    attribute("Version", version);

    if (major >= 2) {
        startElement("MessageTransmissionDetails");

        // Finvoice-sanoman lähettäjä
        startElement("MessageSenderDetails");
        startElement("FromIdentifier");
        if (major >= 3)
            attribute("SchemeID", "0037");
        characters(textOf(get("settings/senderId")));
        endElement("FromIdentifier");
        alwaysTextElement("FromIntermediator", get("settings/intermediatorId"));
        endElement("MessageSenderDetails");

        // Finvoice-sanoman vastaanottaja
        startElement("MessageReceiverDetails");
        startElement("ToIdentifier");
        if (major >= 3)
            attribute("SchemeID", "0037");
        characters(textOf(receiverId));
        endElement("ToIdentifier");
        alwaysTextElement("ToIntermediator", get("invoice/customer/intermediatorId"));
        endElement("MessageReceiverDetails");

        // Finvoice-sanoman tietoja
        startElement("MessageDetails");
        alwaysTextElement("MessageIdentifier", "lasku" + textOf(integerText("invoice/number")));
        textElement("MessageTimeStamp", currentDateTime("yyyy-MM-dd'T'HH:mm:ss"));
        if (major >= 3)
            textElement("SpecificationIdentifier", "EN16931");
        endElement("MessageDetails");

        endElement("MessageTransmissionDetails");
    }

    // Myyjä
    startElement("SellerPartyDetails");
    textElementIfNotEmpty("SellerPartyIdentifier", get("seller/businessId"));
    alwaysTextElement("SellerOrganisationName", get("seller/name"));
    textElementIfNotEmpty("SellerOrganisationTaxCode", get("seller/vatNumber"));
    startElement("SellerPostalAddressDetails");
    textElementIfNotEmpty("SellerStreetName", get("seller/streetName"));
    textElementIfNotEmpty("SellerTownName", get("seller/townName"));
    textElementIfNotEmpty("SellerPostCodeIdentifier", get("seller/postCode"));
    textElementIfNotEmpty("CountryName", get("seller/country"));
    endElement("SellerPostalAddressDetails");
    endElement("SellerPartyDetails");
    textElementIfNotEmpty("SellerOrganisationUnitNumber", get("seller/edi"));

    startElement("SellerInformationDetails");
    textElementIfNotEmpty("SellerPhoneNumber", get("seller/phoneNumber"));
    textElementIfNotEmpty("SellerWebaddressIdentifier", get("seller/webAddressShort"));
    var accountCount = get("seller/bankAccounts/length");
    for (var a = 0; a < accountCount; a++) {
        var account = "seller/bankAccounts/" + a + "/";
        startElement("SellerAccountDetails");
        textElementWithAttribute("SellerAccountID", "IdentificationSchemeName", "IBAN", get(account + "ibanRaw"));
        textElementWithAttribute("SellerBic", "IdentificationSchemeName", "BIC", get(account + "bic"));
        endElement("SellerAccountDetails");
    }
    endElement("SellerInformationDetails");

    // Ostaja
    startElement("BuyerPartyDetails");
    textElementIfNotEmpty("BuyerPartyIdentifier", get("invoice/customer/businessId"));
    alwaysTextElement("BuyerOrganisationName", get("invoice/customer/name"));
    textElementIfNotEmpty("BuyerOrganisationTaxCode", get("invoice/customer/vatNumber"));
    startElement("BuyerPostalAddressDetails");
    textElementIfNotEmpty("BuyerStreetName", get("invoice/customer/streetName"));
    textElementIfNotEmpty("BuyerTownName", get("invoice/customer/townName"));
    textElementIfNotEmpty("BuyerPostCodeIdentifier", get("invoice/customer/postCode"));
    textElementIfNotEmpty("CountryName", get("invoice/customer/country"));
    endElement("BuyerPostalAddressDetails");
    endElement("BuyerPartyDetails");
    textElementIfNotEmpty("BuyerOrganisationUnitNumber", get("invoice/customer/edi"));

    // Toimitus
    var deliveryAddress = ["DeliveryStreetName", "DeliveryTownName", "DeliveryPostCodeIdentifier",
                           "CountryCode", "CountryName", "DeliveryPostofficeBoxIdentifier"];
    var hasDeliveryAddress = false;
    for (var d = 0; d < deliveryAddress.length; d++) {
        if (isNotEmpty(invoiceAttribute(deliveryAddress[d])))
            hasDeliveryAddress = true;
    }
    if (hasDeliveryAddress || isNotEmpty(invoiceAttribute("DeliveryPartyIdentifier"))
            || isNotEmpty(invoiceAttribute("DeliveryOrganisationName"))) {
        startElement("DeliveryPartyDetails");
        textElementIfNotEmpty("DeliveryPartyIdentifier", invoiceAttribute("DeliveryPartyIdentifier"));
        textElementIfNotEmpty("DeliveryOrganisationName", invoiceAttribute("DeliveryOrganisationName"));
        if (hasDeliveryAddress) {
            startElement("DeliveryPostalAddressDetails");
            for (d = 0; d < deliveryAddress.length; d++)
                textElementIfNotEmpty(deliveryAddress[d], invoiceAttribute(deliveryAddress[d]));
            endElement("DeliveryPostalAddressDetails");
        }
        endElement("DeliveryPartyDetails");
    }

    var hasDeliveryDate = get("invoice/hasDeliveryDate") === true;
    if (hasDeliveryDate || isNotEmpty(get("invoice/delivery"))
            || isNotEmpty(invoiceAttribute("DeliveryTermsText")) || isNotEmpty(invoiceAttribute("DeliveryTermsCode"))) {
        startElement("DeliveryDetails");
        if (hasDeliveryDate)
            dateElement("DeliveryDate", "invoice/deliveryDate");
        textElementIfNotEmpty("DeliveryMethodText", get("invoice/delivery"));
        textElementIfNotEmpty("DeliveryTermsText", invoiceAttribute("DeliveryTermsText"));
        textElementIfNotEmpty("DeliveryTermsCode", invoiceAttribute("DeliveryTermsCode"));
        endElement("DeliveryDetails");
    }

    // Laskun tiedot
    startElement("InvoiceDetails");
    var type = get("invoice/type");
    if (type === 1) {
        textElement("InvoiceTypeCode", "INV03");
        textElement("InvoiceTypeText", "KORKOLASKU");
    } else if (type === 2) {
        textElement("InvoiceTypeCode", "INV02");
        textElement("InvoiceTypeText", "HYVITYSLASKU");
    } else {
        textElement("InvoiceTypeCode", "INV01");
        textElement("InvoiceTypeText", "LASKU");
    }
    textElement("OriginCode", "Original");
    alwaysTextElement("InvoiceNumber", integerText("invoice/number"));
    dateElement("InvoiceDate", "invoice/date");
    textElementIfNotEmpty("OriginalInvoiceNumber", invoiceAttribute("OriginalInvoiceNumber"));
    textElementIfNotEmpty("SellerReferenceIdentifier", get("invoice/sellerRef"));
    textElementIfNotEmpty("SellersBuyerIdentifier", integerText("invoice/customer/number"));
    textElementIfNotEmpty("OrderIdentifier", invoiceAttribute("OrderIdentifier"));
    var orderDate = invoiceAttribute("OrderDate");
    if (orderDate !== "")
        textElementWithAttribute("OrderDate", "Format", "CCYYMMDD", orderDate);
    textElementIfNotEmpty("OrdererName", invoiceAttribute("OrdererName"));
    textElementIfNotEmpty("SalesPersonName", invoiceAttribute("SalesPersonName"));
    textElementIfNotEmpty("AgreementIdentifier", invoiceAttribute("AgreementIdentifier"));
    textElementIfNotEmpty("BuyerReferenceIdentifier", get("invoice/buyerRef"));
    if (major >= 3)
        amountElement("RowsTotalVatExcludedAmount", "invoice/totalAmountVatExcluded");
    amountElement("InvoiceTotalVatExcludedAmount", "invoice/totalAmountVatExcluded");
    amountElement("InvoiceTotalVatAmount", "invoice/totalVatAmount");
    amountElement("InvoiceTotalVatIncludedAmount", "invoice/totalAmount");

    // ALV-erittely
    var vatCount = get("invoice/vat/length");
    for (var v = 0; v < vatCount; v++) {
        var vat = "invoice/vat/" + v + "/";
        startElement("VatSpecificationDetails");
        amountElement("VatBaseAmount", vat + "amountVatExcluded");
        alwaysTextElement("VatRatePercent", getNumber(vat + "percent"));
        amountElement("VatRateAmount", vat + "vatAmount");
        endElement("VatSpecificationDetails");
    }

    textElementIfNotEmpty("InvoiceFreeText", invoiceAttribute("InvoiceFreeText"));
    textElementIfNotEmpty("InvoiceVatFreeText", invoiceAttribute("InvoiceVatFreeText"));

    // Maksuehdot, eräpäivä ja viivästyskorko
    startElement("PaymentTermsDetails");
    alwaysTextElement("PaymentTermsFreeText", get("invoice/paymentTerms"));
    dateElement("InvoiceDueDate", "invoice/dueDate");
    startElement("PaymentOverDueFineDetails");
    alwaysTextElement("PaymentOverDueFinePercent", getNumber("invoice/interestOnArrears"));
    endElement("PaymentOverDueFineDetails");
    endElement("PaymentTermsDetails");
    endElement("InvoiceDetails");

    // Maksun tilanne
    var balance = get("invoice/balance");
    var status = "PARTLYPAID";
    if (balance === 0)
        status = "PAID";
    else if (balance === get("invoice/totalAmount"))
        status = "NOTPAID";
    startElement("PaymentStatusDetails");
    textElement("PaymentStatusCode", status);
    endElement("PaymentStatusDetails");

    // Virtuaaliviivakoodi
    alwaysTextElement("VirtualBankBarcode", get("invoice/barcode"));

    // Laskurivit
    var rowOptions = get("settings/invoiceItemOptions");
    var rowCount = get("invoice/items/length");
    for (var i = 0; i < rowCount; i++) {
        var row = "invoice/items/" + i + "/";
        startElement("InvoiceRow");
        if (get(row + "quantity") !== 0) {
            if (rowOptions === 2) {
                textElementIfNotEmpty("ArticleName", get(row + "text"));
            } else {
                textElementIfNotEmpty("ArticleIdentifier", get(row + "productNumber"));
                textElementIfNotEmpty("ArticleName", get(row + "productName"));
            }
            var unitCode = get(row + "unitCode");
            var quantity = getNumber(row + "quantity");
            startElement("DeliveredQuantity");
            attributeIfNotEmpty("QuantityUnitCode", unitCode);
            characters(textOf(quantity));
            endElement("DeliveredQuantity");
            startElement("InvoicedQuantity");
            attributeIfNotEmpty("QuantityUnitCode", unitCode);
            characters(textOf(quantity));
            endElement("InvoicedQuantity");
            amountElement("UnitPriceAmount", row + "amountVatExcluded");
            if (rowOptions === 3)
                alwaysTextElement("RowFreeText", get(row + "text"));
            // Alennus
            if (get(row + "discountPercent") !== 0) {
                alwaysTextElement("RowDiscountPercent", getNumber(row + "discountPercent"));
                amountElement("RowDiscountAmount", row + "discountAmount");
            }
            alwaysTextElement("RowVatRatePercent", getNumber(row + "vatRate"));
            amountElement("RowVatExcludedAmount", row + "totalAmountVatExcluded");
            amountElement("RowAmount", row + "totalAmount");
        } else {
            // Vain selite
            alwaysTextElement("RowFreeText", get(row + "text"));
        }
        endElement("InvoiceRow");
    }

    var noticeText = get("invoice/noticeText1");
    if (noticeText !== "" && noticeText !== undefined) {
        var lines = noticeText.split("\n");
        startElement("InvoiceRow");
        for (var n = 0; n < lines.length; n++)
            textElement("RowFreeText", lines[n]);
        endElement("InvoiceRow");
    }

    // Maksuosa (Electronic Payment Initiator)
    startElement("EpiDetails");
    startElement("EpiIdentificationDetails");
    dateElement("EpiDate", "invoice/date");
    alwaysTextElement("EpiReference", get("invoice/referenceNumberRaw"));
    endElement("EpiIdentificationDetails");

    startElement("EpiPartyDetails");
    startElement("EpiBfiPartyDetails");
    textElementWithAttribute("EpiBfiIdentifier", "IdentificationSchemeName", "BIC", get("seller/bankAccounts/0/bic"));
    endElement("EpiBfiPartyDetails");
    startElement("EpiBeneficiaryPartyDetails");
    alwaysTextElement("EpiNameAddressDetails", get("seller/name"));
    textElementWithAttribute("EpiAccountID", "IdentificationSchemeName", "IBAN", get("seller/bankAccounts/0/ibanRaw"));
    endElement("EpiBeneficiaryPartyDetails");
    endElement("EpiPartyDetails");

    startElement("EpiPaymentInstructionDetails");
    textElementIfNotEmpty("EpiPaymentInstructionId", get("settings/epiPaymentInstructionId"));
    textElementWithAttribute("EpiRemittanceInfoIdentifier", "IdentificationSchemeName", "SPY",
                             get("invoice/referenceNumberSpy"));
    amountElement("EpiInstructedAmount", "invoice/balance");
    textElementWithAttribute("EpiCharge", "ChargeOption", "SHA", "SHA");
    dateElement("EpiDateOptionDate", "invoice/dueDate");
    endElement("EpiPaymentInstructionDetails");
    endElement("EpiDetails");

    endElement("Finvoice");
}

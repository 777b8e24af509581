function supportedOrientations() { return 3; }
function print() {
    setPen("#000", 0.5);
    setFont("Arial", 10, "bold");
    drawText(20, 20, 65, 0, "Lasku " + get("invoices/0/number"));
    setFont("Arial", 10, "normal");
    drawTextRight(150, 20, 40, 0, "Sivu 1");
    drawLine(20, 30, paperRect().width - 20, 30);
    newPage();
    drawText(20, 40, 0, 0, "\u00c5ke \u00d6berg");
}

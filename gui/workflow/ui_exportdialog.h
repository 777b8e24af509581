/*
 * Declares the export form's members as raw pointers that setupUi fills in; until setupUi runs
 * they hold no valid value and must not be used. Each widget is owned through Qt's parent chain by
 * the dialog or by one of the two tool-box pages, and the form itself deletes none of them. Only
 * forward declarations are needed because the class holds nothing but pointers.
 */
#ifndef NORVELA_UI_EXPORTDIALOG_H
#define NORVELA_UI_EXPORTDIALOG_H

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBox;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The export dialog's form: what to export and in which formats, the PDF
// and Finvoice option pages, the help on file-name codes and OK/Cancel.
class Ui_ExportDialog
{
public:
    // Creates every widget under the given dialog and finishes by calling retranslateUi.
    void setupUi(QDialog *dialog);
    // Sets all visible texts, including the tool-box page titles; it can be called again after a
    // language change.
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout;
    QLabel *exportLabel;
    QRadioButton *selectedInvoiceRadioButton;
    QRadioButton *allInvoicesRadioButton;
    QLabel *formatLabel;
    QCheckBox *pdfCheckBox;
    QCheckBox *finvoiceCheckBox;
    QFrame *line1;
    QToolBox *toolBox;

    QWidget *pdfOptionsPage;
    QFormLayout *pdfFormLayout;
    QLabel *pdfDirectoryLabel;
    QLineEdit *pdfDirectoryLineEdit;
    QToolButton *pdfDirectoryToolButton;
    QLabel *pdfTemplateLabel;
    QLineEdit *pdfTemplateLineEdit;
    QCheckBox *separatePdfFilesCheckBox;
    QCheckBox *openPdfDirCheckBox;
    QLabel *pdfExampleLabel;

    QWidget *finvoiceOptionsPage;
    QFormLayout *xmlFormLayout;
    QLabel *xmlDirectoryLabel;
    QLineEdit *xmlDirectoryLineEdit;
    QToolButton *xmlDirectoryToolButton;
    QLabel *xmlTemplateLabel;
    QLineEdit *xmlTemplateLineEdit;
    QLabel *xmlExampleLabel;
    QCheckBox *separateFinvoiceFilesCheckBox;
    QCheckBox *openXmlDirCheckBox;
    QLabel *epiInstructionLabel;
    QLineEdit *epiInstructionLineEdit;
    QLabel *intermediatorIdLabel;
    QLineEdit *intermediatorIdLineEdit;
    QLabel *senderIdLabel;
    QLineEdit *senderIdLineEdit;
    QLabel *ediLabel;
    QLineEdit *ediLineEdit;
    QLabel *defaultReceiverIdLabel;
    QLineEdit *defaultReceiverIdLineEdit;
    QLabel *validationLabel;
    QComboBox *versionComboBox;
    QCheckBox *soapCheckBox;
    QPushButton *editFinvoicePushButton;
    QCheckBox *validateCheckBox;

    QFrame *helpFrame;
    QGridLayout *helpLayout;
    QLabel *helpTitleLabel;
    // The nine help lines, laid out in a three-by-three grid. This size must equal the length of
    // helpTexts and the bound of the loops that fill it.
    QLabel *helpLabels[9];
    QFrame *line2;
    QDialogButtonBox *buttonBox;
};

#endif

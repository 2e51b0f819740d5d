#pragma once
// TOptForm, the settings dialog: port, line speed and days to keep; the settings' device, when
// one is set, shown read-only above the port list.
#include "MainTexts.h"
#include "Settings.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ClampSpinEdit;

class TOptForm : public QDialog {
    Q_OBJECT
public:
    // settings are the values in memory; the dialog changes them only in btnOKClick.
    TOptForm(Settings& settings, const QString& workDir, QWidget* parent = nullptr);

    // Loads the texts and fills the controls from the settings in memory; runs each time the
    // dialog becomes the active window.
    void FormActivate();
    void btnOKClick();
    // The message when the settings are applied without a chosen line speed: the port keeps
    // its speed, and the speeds to choose from.
    QString noSpeedText() const;

    // Device of the settings (set by hand in korvel.ini), shown only when set.
    QLabel* labDevice = nullptr;
    QLineEdit* edDevice = nullptr;
    QGroupBox* grpCOM = nullptr;
    QRadioButton* com[4] = {};
    QButtonGroup* comGroup = nullptr;
    QGroupBox* grpSpeed = nullptr;
    QLabel* labSpeed = nullptr;
    QComboBox* Box_Speed = nullptr;
    QLabel* labBits = nullptr;
    QGroupBox* grpArhiv = nullptr;
    QLabel* labMax = nullptr;
    ClampSpinEdit* SpinEdit2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkHorn = nullptr;

signals:
    // A value that is not a number was found when applying: the empty text of the line
    // speed list without a choice.
    void invalidNumber(const QString& text);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void LoadLanguage(const QString& path);
    // Shows the device line when the settings name a device, the controls below it moved
    // down by its height; without one the dialog has its design layout.
    void placeDevice();

    Settings& settings_;
    QString workDir_;
    // The messages of section Main, in the dialog's language.
    MainTexts main_ = MainTexts::defaults();
};

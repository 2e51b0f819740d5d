// Renders the setpoint table over a prepared setpoint copy to a PNG file:
//   table_snapshot OUT.png
// Every doser holds a setpoint and a material code, the furnaces their portion counts; doser
// 5's code is 9, which its field (0 to 8) cannot take, so the field shows 8 in red.
// Controls are found by their object names, so the program renders any build of the window.
#include "ComLink.h"
#include "Fonts.h"
#include "ProcessImage.h"
#include "QuietStation.h"
#include "SetpointSend.h"
#include "TableUnit.h"

#include <QApplication>
#include <QStyleHints>

#include <array>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: table_snapshot OUT.png\n");
        return 2;
    }
    installFontSubstitutions();
    // The focused field's text cursor would be caught on or off by chance.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    ProcessImage image;
    std::array<std::uint8_t, 130> d{};
    auto word = [&](int k, int v) {
        d[k] = v & 0xFF;
        d[k + 1] = (v >> 8) & 0xFF;
    };
    // Block 1: doser 1 (setpoint, code), doser 4, furnace 1's portions.
    word(2, 450), d[4] = 2, word(5, 800), d[7] = 5, d[13] = 3;
    // Block 2: dosers 5, 2, 6, 3, furnace 2's portions; doser 5's code is out of its range.
    word(32, 220), d[34] = 9, word(35, 180), d[37] = 4;
    word(38, 900), d[40] = 7, word(41, 120), d[43] = 1, d[53] = 4;
    image.update(d.data());

    ComLink link(image);
    QuietStation station;
    SetpointSend send(link, station, image);
    auto* form = new TTableForm(send, QString());
    form->resize(957, 586);
    form->show();
    app.processEvents();
    const bool saved = form->grab().save(QString::fromLocal8Bit(argv[1]));
    delete form;
    return saved ? 0 : 1;
}

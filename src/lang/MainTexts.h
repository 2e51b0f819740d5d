#pragma once
// The texts of the main window's language section: captions of its controls and the message
// texts the rest of the station builds events from. A loaded set never changes: the window
// that loads it hands it to every part that shows its texts, and a language switch hands on a
// new set whole.
#include <QString>
#include <memory>
#include <mutex>

class PrivateProfile;

// Every text of section Main once, in the order the language file is read: its field and key
// name, and its built-in Russian text. The struct and the reading table are made from it.
#define KORVEL_MAIN_TEXTS(X)                                                                       \
    X(MainFormKorvel, "Загрузка доменных печей")                                                   \
    X(mnuTabZad, "Таблица заданий")                                                                \
    X(mnuMnemo, "Мнемосхема")                                                                      \
    X(mnuComands, "Функции")                                                                       \
    X(mnuOut, "Выход")                                                                             \
    X(mnuExit, "Выйти из программы")                                                               \
    X(btnTabZad, "Таблица заданий")                                                                \
    X(btnMnemo, "Мнемосхема")                                                                      \
    X(mnuHelp, "Помощь")                                                                           \
    X(mnuSprav, "Справка")                                                                         \
    X(mnuAbout, "О программе...")                                                                  \
    X(mnuService, "Сервис")                                                                        \
    X(mnuOptions, "Настройки...")                                                                  \
    X(mnuHistory, "История")                                                                       \
    X(btnHistory, "История")                                                                       \
    X(btnClear, "Очистить")                                                                        \
    X(btnJurnal, "Журнал работы")                                                                  \
    X(mnuJurnal, "Журнал работы")                                                                  \
    X(mnuProtocol, "Протокол")                                                                     \
    X(btnProtocol, "Протокол")                                                                     \
    X(mnuRaport, "Рапорт")                                                                         \
    X(btnRaport, "Рапорт")                                                                         \
    X(btnAttention, "Внимание")                                                                    \
    X(StopPanel, "Останов")                                                                        \
    X(mnuLanguage, "Язык")                                                                         \
    X(lngCOMOpen, "COM-порт открыт")                                                               \
    X(lngCOMError, "Ошибка COM-порта")                                                             \
    /* "%1": the serial device, "%2": the group that owns it, which the user is not in (the */     \
    /* group first: a long device name may not fit the event list) */                              \
    X(lngCOMGroup, "Нет доступа к порту: добавьте пользователя в группу %2 (%1)")                  \
    X(lngSviazGood, "Связь с ШВУ установлена")                                                     \
    X(lngSviazBad, "Сбой связи с ШВУ")                                                             \
    X(lngPuskPrg, "Запуск программы")                                                              \
    X(lngExitPrg, "Выход из программы")                                                            \
    X(lngSvernut, "Свернуть")                                                                      \
    X(lngRazvernut, "Развернуть")                                                                  \
    X(lngRKO1, "РКО-1")                                                                            \
    X(lngRTP2, "РТП-2")                                                                            \
    X(lngRegDozAuto, "автоматический")                                                             \
    X(lngRegDozHand, "ручной")                                                                     \
    X(lngRegDozAll, "всего")                                                                       \
    X(lngAbsent, "отсутствует")                                                                    \
    X(lngError, "Ошибка")                                                                          \
    X(lngPreview, "Предварительный просмотр")                                                      \
    X(lngRapName, "Рапорт за")                                                                     \
    X(lngSmena1, "1 смена с 22.00 до 06.00")                                                       \
    X(lngSmena2, "2 смена с 06.00 до 14.00")                                                       \
    X(lngSmena3, "3 смена с 14.00 до 22.00")                                                       \
    X(lngRapKodm, "Код материала")                                                                 \
    X(lngRapRegm, "Режим работы")                                                                  \
    X(lngRapVVes, "Отгружено, кг")                                                                 \
    X(lngRapKalosh, "Отгружено, калош")                                                            \
    X(lngRapTotal, "Итого")                                                                        \
    /* Page footer of the shift report: "%1" the page's number, "%2" the number of pages; */       \
    /* "%1" the moment printed. The other reports have these keys in their own sections. */        \
    X(lngPageOf, "Стр. %1 из %2")                                                                  \
    X(lngPrinted, "Напечатано %1")                                                                 \
    X(avrTenzo, "Неисправность тензопреобразователя дозатора")                                     \
    X(avrPeregruz, "Перегруз по весу в дозаторе")                                                  \
    X(avrVpDoz, "Авария вибропитателя дозатора")                                                   \
    X(avrZatDoz, "Авария затвора дозатора")                                                        \
    X(avrZatTel, "Авария затвора тележки кольцевого хода")                                         \
    X(avrTel, "Авария тележки кольцевого хода")                                                    \
    X(avrPanel, "Нет связи с панелью оператора")                                                   \
    X(avrErrUst, "Заданные уставки ошибочны и не приняты")                                         \
    X(avrNoMat, "Нет материала для дозаторов")                                                     \
    X(avrZatSh, "Авария затвора бункера сдозированной шихты")                                      \
    X(avrTransp2, "Авария транспортера загрузочного")                                              \
    X(avrVpProm, "Авария вибропитателя промежуточного бункера")                                    \
    X(avrUrovSh, "Неисправность уровнемера бункера сдозированной шихты")                           \
    X(avrUrovProm, "Неисправность уровнемера бункера промежуточного")                              \
    X(avrSkip, "Авария механизма подъемника скипового")                                            \
    X(avrTranspBig, "Авария транспортера сборного")                                                \
    X(avrTransp1, "Авария транспортера шихты")                                                     \
    X(avrNoCon, "Нет связи с контроллером")                                                        \
    X(avrKaster, "Кастеризация дозаторов")                                                         \
    X(avrNapr, "Авария напряжения сети")                                                           \
    X(avrCancel, "УСТРАНЕНА")                                                                      \
    X(lngErrWrite, "Ошибка записи в файл")                                                         \
    /* "<text> jur_2026_12_10.dbf -> jur_2026_12_10.dbf.damaged": not a table of its kind */       \
    X(lngFileAside, "Повреждённый файл перенесён:")                                                \
    /* "<text> /path": a second start in a folder whose station does not answer */                 \
    X(lngDirBusy, "Рабочая папка уже используется другой станцией:")                               \
    /* "<text> 12": records of the last run written at this start */                               \
    X(lngRecovered, "Восстановлены записи, не записанные при выходе:")                             \
    /* "<text> 3, unwritten-….rejected": lines of the recovery file that are not records */      \
    X(lngRecoveryRejected, "Отклонены строки файла восстановления:")                               \
    /* "<text> 50000": records kept unwritten too long, now in the recovery file */                \
    X(lngKeptSpilled, "Незаписанные записи перенесены в файл восстановления:")                     \
    /* Why nothing was printed: no printer chosen, the chosen printer not available (its */        \
    /* name follows), the job refused or without a page to print. */                               \
    X(lngNoPrinter, "Принтер по умолчанию не выбран")                                              \
    X(lngPrinterFailed, "Принтер недоступен:")                                                     \
    X(lngNotPrinted, "Печать не выполнена")                                                        \
    /* "<text> doz_2010_03_05.dbf": a day's file that is not a table */                            \
    X(lngBadTable, "Файл повреждён, это не таблица:")                                              \
    /* "<text> VES: doz_2010_03_05.dbf": a day's table without a field the view reads */           \
    X(lngNoField, "В таблице нет поля")                                                            \
    /* "<text> doz_2010_03_05.dbf": a day's file that cannot be read */                            \
    X(lngReadError, "Файл не читается:")                                                           \
    /* Settings applied without a chosen line speed: "<lngNoSpeed> 12345 бит/с", a line */     \
    /* break, "<lngChooseSpeed> 110, 300, 600 ... 256000 бит/с" */                             \
    X(lngNoSpeed, "Скорость COM-порта не выбрана, остаётся прежняя:")                              \
    X(lngChooseSpeed, "Выберите в списке одну из скоростей:")                                      \
    /* "<text> <why>": publishing to the plant's MQTT broker is off from the start */              \
    X(lngMqttOff, "Публикация на брокер MQTT отключена:")                                          \
    /* "<text> <why>": publishing stopped working; told once, not once per attempt */              \
    X(lngMqttStopped, "Публикация на брокер MQTT прервана:")                                       \
    /* "%1": how often the connection dropped in the ten minutes after the line above */           \
    X(lngMqttDropping, "Публикация на брокер MQTT прервана %1 раз за 10 мин")                      \
    X(lngMqttWorks, "Публикация на брокер MQTT восстановлена")

struct MainTexts {
#define KORVEL_MAIN_TEXT_FIELD(name, russian) QString name;
    KORVEL_MAIN_TEXTS(KORVEL_MAIN_TEXT_FIELD)
#undef KORVEL_MAIN_TEXT_FIELD

    // The built-in Russian texts.
    static MainTexts defaults();
    // Reads section Main of a language file in its fixed order; missing keys keep the default.
    static MainTexts load(const PrivateProfile& file);
    // Key names in reading order, for the sample language file and its test.
    static const char* const* keyNames(int* count);
};

// One set of main texts, read on one thread and replaced whole on another (a language switch
// on the window thread, read by the poll thread): a reader holds the set of the moment, all
// old or all new texts, for as long as it needs it. It starts with the built-in texts.
class MainTextsSlot {
public:
    MainTextsSlot();
    // A slot that keeps the built-in texts, for a part that is handed no other.
    static const MainTextsSlot& builtIn();
    std::shared_ptr<const MainTexts> get() const;
    void set(std::shared_ptr<const MainTexts> texts);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MainTexts> current_;
};

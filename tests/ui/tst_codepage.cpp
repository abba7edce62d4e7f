// Decoding log bytes for display and encoding typed text back.

#include <QtTest>

#include <string>

#include "ui/common/CodePage.h"

using tallyrook::ui::CodePage;

namespace {
// Both code pages are const and shared by the tests; a data row picks one through its utf8 flag.
const CodePage kCp1251(CodePage::Kind::Windows1251);
const CodePage kUtf8(CodePage::Kind::Utf8);
}  // namespace

// Each data-driven slot runs once per row of its _data twin. Decoding and encoding are checked
// against fixed bytes rather than only against each other, so an error made the same way in both
// directions still shows.
class CodePageTest : public QObject {
    Q_OBJECT

  private slots:
    void decodes_data() {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1251 ascii")
            << false << QByteArray("Kill\t42") << QStringLiteral("Kill\t42");
        // Capital and small yo (A8, B8) lie outside the run C0 to FF that holds the other Russian
        // letters, so an offset from C0 alone would miss them.
        QTest::newRow("1251 cyrillic")
            << false << QByteArray("\xC8\xE3\xF0\xEE\xEA \xB8\xA8") << QStringLiteral("Игрок ёЁ");
        QTest::newRow("1251 symbols")
            << false << QByteArray("\x88\xB9\x96\x85") << QStringLiteral("€№–…");
        // The unassigned byte becomes the code point of equal value instead of U+FFFD, which keeps
        // it distinct for the way back.
        QTest::newRow("1251 unassigned byte")
            << false << QByteArray("\x98") << QString(QChar(0x0098));
        QTest::newRow("utf8 cyrillic")
            << true << QByteArray("\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA")
            << QStringLiteral("Игрок");
        // Six bytes become four UTF-16 units, as the emoji takes a surrogate pair.
        QTest::newRow("utf8 beyond BMP")
            << true << QByteArray("a\xF0\x9F\x98\x80z") << QString::fromUtf8("a\xF0\x9F\x98\x80z");
        // C8 and E3 are lead bytes without a valid continuation, and ED A0 80 would spell a
        // surrogate. Each bad byte gives its own U+FFFD, so seven bytes give seven units.
        QTest::newRow("utf8 invalid bytes one each")
            << true << QByteArray("a\xC8\xE3z\xED\xA0\x80")
            << QStringLiteral("a\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD");
        QTest::newRow("utf8 cut sequence")
            << true << QByteArray("\xE2\x82") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("utf8 overlong")
            << true << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
    }
    void decodes() {
        QFETCH(bool, utf8);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const CodePage cp = utf8 ? kUtf8 : kCp1251;
        const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
        QCOMPARE(cp.decode(view), text);
        // Columns in bytes and in UTF-16 units must agree with what is drawn.
        QCOMPARE(cp.unitsIn(view), static_cast<size_t>(text.size()));
        // A U+FFFD stands for one source byte though it would take three in UTF-8, so the offset
        // has to come from the original bytes, not from re-encoding the text.
        QCOMPARE(cp.byteOffset(view, static_cast<size_t>(text.size())), view.size());
    }

    void everyLegacyByteRoundTrips() {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        // The string holds a zero byte first, so its length must come from the string object and
        // not from a terminator.
        const QString text = kCp1251.decode(all);
        QCOMPARE(text.size(), qsizetype{256});
        std::string back;
        QVERIFY(kCp1251.encode(text, back));
        QCOMPARE(back, all);
    }

    void encodes_data() {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        // The digit is written \x35 because a plain 5 after \xB9 would be read as part of the hex
        // escape.
        QTest::newRow("1251 cyrillic")
            << false << QStringLiteral("Щит №5") << true << QByteArray("\xD9\xE8\xF2 \xB9\x35");
        // The letters before the accent can be encoded, so this row also catches a partial "caf"
        // left in the output.
        QTest::newRow("1251 refuses latin accent")
            << false << QStringLiteral("café") << false << QByteArray();
        QTest::newRow("1251 refuses CJK") << false << QStringLiteral("中") << false << QByteArray();
        QTest::newRow("utf8 pair") << true << QString::fromUtf8("\xF0\x9F\x98\x80") << true
                                   << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("utf8 refuses lone surrogate")
            << true << QString(QChar(0xD800)) << false << QByteArray();
    }
    void encodes() {
        QFETCH(bool, utf8);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // Text already in the output shows that success appends to it and that a refusal leaves it
        // as it was.
        std::string out = "kept";
        QCOMPARE((utf8 ? kUtf8 : kCp1251).encode(text, out), ok);
        QCOMPARE(out, ok ? "kept" + bytes.toStdString() : std::string("kept"));
    }

    void byteOffsetRoundsIntoCharacters_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("byte");
        // "ж" (2 bytes), an emoji (4 bytes, 2 units), an invalid byte, "z"
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("after zhe") << 1 << 2;
        // Unit 2 falls between the surrogates and rounds down to byte 2, where the emoji starts.
        QTest::newRow("inside pair") << 2 << 2;
        QTest::newRow("after pair") << 3 << 6;
        QTest::newRow("after invalid") << 4 << 7;
        QTest::newRow("end") << 5 << 8;
        // A unit beyond the five in the line is held at its length, 8 bytes.
        QTest::newRow("past end") << 9 << 8;
    }
    void byteOffsetRoundsIntoCharacters() {
        QFETCH(int, unit);
        QFETCH(int, byte);
        const std::string line = "\xD0\xB6\xF0\x9F\x98\x80\xFFz";
        QCOMPARE(kUtf8.byteOffset(line, static_cast<size_t>(unit)), static_cast<size_t>(byte));
    }

    void samplePicksCodePage_data() {
        QTest::addColumn<QByteArray>("sample");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ascii") << QByteArray("12:00\tKILL\tBob") << true;
        QTest::newRow("utf8 cyrillic") << QByteArray("\xD0\x98\xD0\xB3") << true;
        QTest::newRow("1251 cyrillic") << QByteArray("\xC8\xE3\xF0\xEE\xEA") << false;
        // D0 opens a two-byte sequence, but EE is no continuation byte, so the sample is not valid
        // UTF-8.
        QTest::newRow("1251 word that starts like utf8") << QByteArray("\xD0\xEE\xE7\xE0") << false;
    }
    void samplePicksCodePage() {
        QFETCH(QByteArray, sample);
        QFETCH(bool, utf8);
        const CodePage cp = CodePage::ForSample(sample.toStdString());
        QCOMPARE(cp.kind() == CodePage::Kind::Utf8, utf8);
    }
};

// No application object is created, so tests added here cannot rely on one.
QTEST_APPLESS_MAIN(CodePageTest)
#include "tst_codepage.moc"

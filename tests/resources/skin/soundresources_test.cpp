// The start-up jingle is a plain PCM WAVE file of the exact format and length the jingle
// player expects, and it sounds (not silent, not clipped, ends quietly).

#include "resources/sounds/soundresources.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>
#include <cmath>

class SoundResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void jingleHasTheExpectedFormat()
    {
        QFile file(SoundResources::jinglePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QCOMPARE(wav.size(), 1173292);
        const char* d = wav.constData();
        QCOMPARE(QByteArray(d, 4), QByteArray("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(d + 4), quint32(wav.size() - 8));
        QCOMPARE(QByteArray(d + 8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(d + 20), quint16(1)); // PCM
        QCOMPARE(qFromLittleEndian<quint16>(d + 22), quint16(2));
        QCOMPARE(qFromLittleEndian<quint32>(d + 24), quint32(44100));
        QCOMPARE(qFromLittleEndian<quint16>(d + 34), quint16(16));
        QCOMPARE(QByteArray(d + 36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(d + 40), quint32(1173248)); // 293312 frames
    }

    // As loud as a score playing, whose RMS measures 0.02 to 0.05 of full scale: over the whole
    // jingle and over any second of it.
    void jingleSoundsAndEndsQuietly()
    {
        QFile file(SoundResources::jinglePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        const qsizetype samples = (wav.size() - 44) / 2;
        const auto* s = reinterpret_cast<const qint16*>(wav.constData() + 44);
        int peak = 0;
        double sum = 0;
        for (qsizetype i = 0; i < samples; ++i) {
            peak = std::max(peak, std::abs(int(s[i])));
            sum += double(s[i]) * s[i];
        }
        QVERIFY2(peak < 16000 && peak > 3000, qPrintable(QString::number(peak)));
        const double rms = std::sqrt(sum / samples);
        QVERIFY2(rms > 0.02 * 32768 && rms < 0.035 * 32768, qPrintable(QString::number(rms)));
        const qsizetype second = 2 * 44100;
        double loudest = 0;
        for (qsizetype from = 0; from + second <= samples; from += second / 4) {
            double part = 0;
            for (qsizetype i = from; i < from + second; ++i)
                part += double(s[i]) * s[i];
            loudest = std::max(loudest, std::sqrt(part / second));
        }
        QVERIFY2(loudest < 0.05 * 32768, qPrintable(QString::number(loudest)));
        int tail = 0;
        for (qsizetype i = samples - 200; i < samples; ++i)
            tail = std::max(tail, std::abs(int(s[i])));
        QVERIFY2(tail < 200, qPrintable(QString::number(tail)));
    }
};

QTEST_MAIN(SoundResourcesTest)
#include "soundresources_test.moc"

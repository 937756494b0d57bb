#pragma once

#include <QByteArray>
#include <QStringView>

#include <vector>

// Writes JSON text straight into a byte array, for the large replies (the history
// of detections): building them as QJsonObjects and then turning those into text
// costs several times as much. Texts are escaped as JSON requires.
//
//     JsonText json;
//     json.beginObject();
//     json.key(u"code");
//     json.value(u"10000");
//     json.endObject();
class JsonText
{
public:
    explicit JsonText(qsizetype expectedSize = 256) { m_out.reserve(expectedSize); }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The key of the next value of the object being written.
    void key(QStringView name);
    void value(qint64 number);
    void value(QStringView text);

    const QByteArray &text() const { return m_out; }

private:
    void open(char bracket);
    void close(char bracket);
    void separate();
    void string(QStringView text);

    QByteArray m_out;
    std::vector<bool> m_empty; // per open object or array: nothing written in it yet
    bool m_afterKey = false;
};

#include "JsonText.h"

void JsonText::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back())
            m_out += ',';
        m_empty.back() = false;
    }
}

void JsonText::open(char bracket)
{
    separate();
    m_out += bracket;
    m_empty.push_back(true);
}

void JsonText::close(char bracket)
{
    m_out += bracket;
    m_empty.pop_back();
}

void JsonText::key(QStringView name)
{
    separate();
    string(name);
    m_out += ':';
    m_afterKey = true;
}

void JsonText::value(qint64 number)
{
    separate();
    m_out += QByteArray::number(number);
}

void JsonText::value(QStringView text)
{
    separate();
    string(text);
}

void JsonText::string(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    m_out.reserve(m_out.size() + utf8.size() + 2);
    m_out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_out += '\\';
            m_out += c;
        } else if (u < 0x20) {
            switch (c) {
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            default:
                m_out += "\\u00";
                m_out += hex[u >> 4];
                m_out += hex[u & 0xf];
            }
        } else {
            m_out += c;
        }
    }
    m_out += '"';
}

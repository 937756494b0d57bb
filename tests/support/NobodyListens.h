#pragma once

#include <QString>

// An address on 127.0.0.1 where nothing answers, held for as long as this object lives.
//
// The port is bound by a TCP socket that never listens and does not allow its address to
// be reused: a connect to it is refused at once, and no other socket, of this process or
// of a test running beside it, can bind the port while the object exists. A port that was
// opened, closed and then handed out could be taken meanwhile by a neighbour's server,
// which would then answer in its place.
class NobodyListens
{
public:
    NobodyListens();
    ~NobodyListens();
    NobodyListens(const NobodyListens &) = delete;
    NobodyListens &operator=(const NobodyListens &) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

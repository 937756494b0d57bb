#include "support/NobodyListens.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

NobodyListens::NobodyListens()
{
    // No SO_REUSEADDR: with it set on both sides Linux would let another socket bind the
    // same port as long as ours does not listen.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        qFatal("NobodyListens: socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        qFatal("NobodyListens: bind() failed");
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("NobodyListens: getsockname() failed");
    m_port = ntohs(address.sin_port);
}

NobodyListens::~NobodyListens()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString NobodyListens::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

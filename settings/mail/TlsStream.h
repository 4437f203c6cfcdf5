#pragma once
// A TCP connection that speaks TLS 1.2 or newer from its first byte, through Winsock and the
// platform's SChannel with strong cryptography only. The server's certificate chain must be valid
// for server authentication and carry the server's name; revocation is checked where it can be.
// Lines in, bytes out; every wait is bounded.
#include <memory>
#include <string>
#include <string_view>

class TlsStream {
public:
    // No single wait on the network lasts longer, so a dead server never holds a thread.
    static constexpr unsigned kTimeoutMs = 30000;
    // A longer line from the server is refused rather than buffered.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    TlsStream();
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Resolves host, connects and completes the handshake with host as the name the certificate
    // must carry. On failure the text says why (with the SChannel code where there is one).
    bool Connect(const std::wstring& host, int port);
    bool Send(std::string_view data);
    // One line without its CR LF; a line longer than max_bytes fails the connection.
    bool ReadLine(std::string& line, size_t max_bytes = kMaxLineBytes);
    // Every wait from now on ends by then, however the server trickles its bytes; 0 lifts it.
    void SetDeadline(unsigned ms_from_now);
    // Sends the TLS close notification and closes the socket.
    void Close();
    bool IsOpen() const;
    // "[a.b.c.d]" of this end of the connection, for greetings.
    std::string LocalAddressLiteral() const;
    const std::wstring& Error() const { return error_; }
    // The last Connect failed because the server's certificate did not pass.
    bool CertificateRejected() const { return certificateRejected_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::wstring error_;
    bool certificateRejected_ = false;
    unsigned long long deadline_ = 0; // GetTickCount64 value; 0 for none
};

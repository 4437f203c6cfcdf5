/*
 * Implements TlsStream over Winsock and SChannel. Connect opens a TCP socket with bounded waits,
 * then Handshake acquires SChannel credentials, Negotiate exchanges handshake tokens, and
 * VerifyPeer checks the certificate chain and server name again through CryptoAPI. Impl keeps two
 * buffers that every step shares: pending holds received bytes not yet decrypted, and plain holds
 * decrypted bytes not yet returned. Decrypt moves whole records from pending to plain, and
 * ReadLine cuts lines out of plain. Send encrypts data in records of at most the negotiated
 * message size. Small owning wrappers release sockets, credentials, contexts and certificate
 * objects when they go out of scope.
 */
#include "settings/mail/TlsStream.h"

#define SECURITY_WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Version asked of WSAStartup; each Impl holds its own WinsockSession, so Winsock stays started
// for as long as that Impl exists.
constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
// Size of the stack buffer for one recv; a single call may return fewer bytes, and ReceiveMore
// appends whatever arrives.
constexpr size_t kReadChunk = 16 * 1024;
// Encrypted bytes held while a record is incomplete; a TLS record is at most about 16 KiB.
constexpr size_t kMaxPendingBytes = 64 * 1024;
// SECURITY_FLAG_IGNORE_REVOCATION of the SSL chain policy (wininet.h).
constexpr DWORD kIgnoreUnknownRevocation = 0x00000080;
// Used by every InitializeSecurityContextW call, including the shutdown in Close.
// ISC_REQ_ALLOCATE_MEMORY makes SChannel allocate output tokens, which ContextBuffer frees.
// ISC_REQ_STREAM selects the header, data and trailer layout that Send and Decrypt build.
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

// What SChannel answers when it refuses the server's certificate itself (Windows does; Wine leaves
// it to VerifyPeer).
bool IsCertificateFailure(SECURITY_STATUS status) {
    // Both the SEC_E_ family and the CERT_E_ or CRYPT_E_ family are listed, so either kind of code
    // from the handshake sets certificateRejected.
    switch (status) {
    case SEC_E_UNTRUSTED_ROOT:
    case SEC_E_CERT_EXPIRED:
    case SEC_E_WRONG_PRINCIPAL:
    case SEC_E_CERT_UNKNOWN:
    case SEC_E_ILLEGAL_MESSAGE:
    case CERT_E_EXPIRED:
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CN_NO_MATCH:
    case CERT_E_WRONG_USAGE:
    case CERT_E_REVOKED:
    case CERT_E_CHAINING:
    case CRYPT_E_REVOKED:
        return true;
    default:
        return false;
    }
}

// Prints the status as a 32-bit value in eight upper-case hex digits; for example, -1 becomes
// "0xFFFFFFFF". Sixteen characters hold "0x", eight digits and the terminator.
std::wstring Hex(long code) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// WSACleanup runs only when WSAStartup succeeded, and Connect checks Ok before it makes any socket
// call.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data{};
        ok_ = WSAStartup(kWinsockVersion, &data) == 0;
    }
    ~WinsockSession() {
        if (ok_) {
            WSACleanup();
        }
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Reset closes the socket it holds before taking a new one, and Release hands the socket over
// without closing it. ConnectSocket relies on this to try several addresses and keep only the one
// that connected.
class SocketHandle {
public:
    SocketHandle() = default;
    ~SocketHandle() { Reset(); }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    void Reset(SOCKET s = INVALID_SOCKET) {
        if (s_ != INVALID_SOCKET) {
            closesocket(s_);
        }
        s_ = s;
    }
    SOCKET Get() const { return s_; }
    SOCKET Release() {
        const SOCKET s = s_;
        s_ = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET s_ = INVALID_SOCKET;
};

// A zeroed CredHandle is not something to free, so valid_ records a successful acquire. Fill frees
// any earlier handle and returns the slot to be written; SetValid must follow only a successful
// AcquireCredentialsHandleW.
class CredentialsHandle {
public:
    CredentialsHandle() = default;
    ~CredentialsHandle() { Reset(); }
    CredentialsHandle(const CredentialsHandle&) = delete;
    CredentialsHandle& operator=(const CredentialsHandle&) = delete;
    void Reset() {
        if (valid_) {
            FreeCredentialsHandle(&h_);
            valid_ = false;
        }
    }
    CredHandle* Fill() {
        Reset();
        return &h_;
    }
    void SetValid() { valid_ = true; }
    CredHandle* Get() { return &h_; }

private:
    CredHandle h_{};
    bool valid_ = false;
};

class SecurityContext {
public:
    SecurityContext() = default;
    ~SecurityContext() { Reset(); }
    SecurityContext(const SecurityContext&) = delete;
    SecurityContext& operator=(const SecurityContext&) = delete;
    void Reset() {
        if (valid_) {
            DeleteSecurityContext(&h_);
            valid_ = false;
        }
    }
    // Null until SetValid, so the first Negotiate round passes no context. Out gives the slot that
    // this first call writes.
    CtxtHandle* Get() { return valid_ ? &h_ : nullptr; }
    CtxtHandle* Out() { return &h_; }
    void SetValid() { valid_ = true; }
    bool Valid() const { return valid_; }

private:
    CtxtHandle h_{};
    bool valid_ = false;
};

// Output buffers that SChannel allocated.
class ContextBuffer {
public:
    ContextBuffer() = default;
    ~ContextBuffer() {
        if (buffer_.pvBuffer) {
            FreeContextBuffer(buffer_.pvBuffer);
        }
    }
    ContextBuffer(const ContextBuffer&) = delete;
    ContextBuffer& operator=(const ContextBuffer&) = delete;
    // Each call sets the type back to SECBUFFER_TOKEN and returns the same buffer. The destructor
    // frees what SChannel allocated into pvBuffer, so each SChannel call uses a new ContextBuffer.
    SecBuffer* Get() {
        buffer_.BufferType = SECBUFFER_TOKEN;
        return &buffer_;
    }

private:
    SecBuffer buffer_{0, SECBUFFER_TOKEN, nullptr};
};

// Owns the server certificate returned by QueryContextAttributesW and frees it on destruction.
class CertContext {
public:
    ~CertContext() {
        if (cert_) {
            CertFreeCertificateContext(cert_);
        }
    }
    PCCERT_CONTEXT* Out() { return &cert_; }
    PCCERT_CONTEXT Get() const { return cert_; }

private:
    PCCERT_CONTEXT cert_ = nullptr;
};

// Owns the chain built by CertGetCertificateChain and frees it on destruction.
class CertChain {
public:
    ~CertChain() {
        if (chain_) {
            CertFreeCertificateChain(chain_);
        }
    }
    PCCERT_CHAIN_CONTEXT* Out() { return &chain_; }
    PCCERT_CHAIN_CONTEXT Get() const { return chain_; }

private:
    PCCERT_CHAIN_CONTEXT chain_ = nullptr;
};

} // namespace

struct TlsStream::Impl {
    WinsockSession winsock;
    SocketHandle socket;
    CredentialsHandle credentials;
    SecurityContext context;
    SecPkgContext_StreamSizes sizes{};
    std::string pending; // encrypted bytes not yet decrypted
    std::string plain;   // decrypted bytes not yet read
    // Set only by Connect, after the handshake and verification succeed. Send and ReadLine refuse
    // to run without it, any send, encrypt or read failure clears it, and Close sends the shutdown
    // alert only while it is set.
    bool open = false;
    unsigned long long deadline = 0; // GetTickCount64; 0 for none

    // Narrows the socket's timeouts to what is left before the deadline; false when it has passed.
    bool WithinDeadline(std::wstring& error) {
        if (deadline == 0)
            return true;
        const unsigned long long now = GetTickCount64();
        if (now >= deadline) {
            error = L"the server took too long";
            return false;
        }
        // Example: with 5000 ms left both timeouts become 5000; with 90000 ms left they are capped
        // at kTimeoutMs, 30000. This runs before every send and recv, so the limit shrinks as the
        // deadline nears.
        const DWORD left = static_cast<DWORD>(std::min<unsigned long long>(deadline - now, kTimeoutMs));
        setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&left), sizeof left);
        setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&left), sizeof left);
        return true;
    }

    // Loops because send may accept fewer bytes than offered. Each round checks the deadline again
    // and offers at most INT_MAX bytes, since send takes an int length.
    bool SendRaw(const char* data, size_t size, std::wstring& error) {
        while (size > 0) {
            if (!WithinDeadline(error))
                return false;
            const int n = send(socket.Get(), data, static_cast<int>(std::min<size_t>(size, INT_MAX)), 0);
            if (n == SOCKET_ERROR) {
                error = L"sending to the server failed (Winsock " + std::to_wstring(WSAGetLastError()) + L")";
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // Appends what arrives to pending; false on timeout, error or a closed connection.
    bool ReceiveMore(std::wstring& error) {
        // Checked before reading: more than 64 KiB still pending means SChannel has found no whole
        // record in it, so the read fails rather than letting the buffer grow.
        if (pending.size() > kMaxPendingBytes) {
            error = L"the server sent a malformed TLS record";
            return false;
        }
        if (!WithinDeadline(error))
            return false;
        char buffer[kReadChunk];
        const int n = recv(socket.Get(), buffer, sizeof buffer, 0);
        // A return of 0 means the server ended the connection in an orderly way.
        if (n == 0) {
            error = L"the server closed the connection";
            return false;
        }
        if (n == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            // An expired SO_RCVTIMEO is reported as WSAETIMEDOUT, which gets its own message.
            error = code == WSAETIMEDOUT
                        ? L"the server did not answer in time"
                        : L"receiving from the server failed (Winsock " + std::to_wstring(code) + L")";
            return false;
        }
        pending.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // Tries the resolved addresses in order, IPv4 and IPv6 alike. The first one that connects
    // within the timeout becomes the socket; the others are closed when their SocketHandle leaves
    // scope. lastError keeps the most recent failure for the message.
    bool ConnectSocket(const std::wstring& host, int port, std::wstring& error) {
        ADDRINFOW hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        ADDRINFOW* found = nullptr;
        const std::wstring service = std::to_wstring(port);
        const int rc = GetAddrInfoW(host.c_str(), service.c_str(), &hints, &found);
        if (rc != 0 || !found) {
            error = L"cannot resolve the server name " + host + L" (" + std::to_wstring(rc) + L")";
            return false;
        }
        // Frees the address list on every return path below.
        std::unique_ptr<ADDRINFOW, void (*)(ADDRINFOW*)> list(found, FreeAddrInfoW);
        int lastError = 0;
        for (ADDRINFOW* a = found; a; a = a->ai_next) {
            SocketHandle s;
            s.Reset(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
            if (s.Get() == INVALID_SOCKET) {
                lastError = WSAGetLastError();
                continue;
            }
            if (ConnectWithTimeout(s.Get(), a->ai_addr, static_cast<int>(a->ai_addrlen), lastError)) {
                // These timeouts apply when no deadline is set; otherwise WithinDeadline narrows
                // them before each transfer.
                const DWORD timeout = kTimeoutMs;
                setsockopt(s.Get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                           sizeof timeout);
                setsockopt(s.Get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                           sizeof timeout);
                socket.Reset(s.Release());
                return true;
            }
        }
        error =
            L"cannot connect to " + host + L":" + service + L" (Winsock " + std::to_wstring(lastError) + L")";
        return false;
    }

    // Switches the socket to non-blocking so that connect returns at once, then waits in select.
    // Writable means connected; the exception set or a nonzero SO_ERROR means failure. The socket
    // goes back to blocking mode only on success, because failed sockets are discarded.
    static bool ConnectWithTimeout(SOCKET s, const sockaddr* address, int length, int& error) {
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        if (connect(s, address, length) == SOCKET_ERROR) {
            error = WSAGetLastError();
            if (error != WSAEWOULDBLOCK) {
                return false;
            }
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            // 30000 / 1000 gives a wait of 30 seconds; this wait does not use the deadline.
            timeval wait{static_cast<long>(kTimeoutMs / 1000), 0};
            // Winsock ignores the first argument of select.
            const int n = select(0, nullptr, &writable, &failed, &wait);
            if (n <= 0) {
                error = n == 0 ? WSAETIMEDOUT : WSAGetLastError();
                return false;
            }
            int soError = 0;
            int len = sizeof soError;
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
            if (FD_ISSET(s, &failed) || soError != 0) {
                // Falls back to WSAECONNREFUSED when the exception set fired but SO_ERROR holds no
                // code.
                error = soError != 0 ? soError : WSAECONNREFUSED;
                return false;
            }
        }
        u_long blocking = 0;
        ioctlsocket(s, FIONBIO, &blocking);
        return true;
    }

    // Passed to InitializeSecurityContextW as the target name and used in error texts; Handshake
    // sets it before Negotiate runs.
    std::wstring target; // the name the certificate must hold
    // Set when a failure comes from the certificate; Connect copies it into certificateRejected_.
    bool certificateRejected = false;
    bool Negotiate(bool first, std::wstring& error);
    bool Handshake(const std::wstring& host, std::wstring& error);
    bool VerifyPeer(const std::wstring& host, std::wstring& error);
    bool Decrypt(std::wstring& error);
};

// Runs handshake messages until the context is complete: from the start, or when the server sends
// more of them later (TLS 1.3 session tickets, renegotiation).
bool TlsStream::Impl::Negotiate(bool first, std::wstring& error) {
    DWORD attributes = 0;
    TimeStamp expiry{};
    SECURITY_STATUS status = SEC_E_OK;
    for (;;) {
        // The whole pending buffer is offered as one token. When SChannel uses only part of it,
        // the second buffer comes back as SECBUFFER_EXTRA and holds the unused tail.
        SecBuffer in[2] = {{static_cast<unsigned long>(pending.size()), SECBUFFER_TOKEN, pending.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        ContextBuffer token;
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, token.Get()};
        // The first call has no context and no input: SChannel creates the context through
        // context.Out() and puts the opening message in token. Later calls pass the existing
        // context and the pending bytes.
        status = InitializeSecurityContextW(credentials.Get(), first ? nullptr : context.Get(), target.data(),
                                            kContextFlags, 0, 0, first ? nullptr : &inDesc, 0,
                                            first ? context.Out() : nullptr, &outDesc, &attributes, &expiry);
        // After these statuses the context exists, so it is marked valid; Get then returns it and
        // Reset deletes it.
        if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED ||
                      status == SEC_E_INCOMPLETE_MESSAGE || status == SEC_I_INCOMPLETE_CREDENTIALS)) {
            context.SetValid();
        }
        const bool hadInput = !first;
        first = false;
        // Part of a record is still missing: pending stays as it is, the rest is appended, and the
        // same bytes are offered again.
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (!ReceiveMore(error)) {
                return false;
            }
            continue;
        }
        // The output token is sent before the status is checked, so an alert that SChannel
        // produced on failure still reaches the server.
        if (token.Get()->cbBuffer > 0 && token.Get()->pvBuffer &&
            !SendRaw(static_cast<const char*>(token.Get()->pvBuffer), token.Get()->cbBuffer, error)) {
            return false;
        }
        if (FAILED(status)) {
            error = L"TLS handshake with " + target + L" failed (SChannel " + Hex(status) + L")";
            certificateRejected = IsCertificateFailure(status);
            return false;
        }
        // Bytes after the handshake message stay for the next round or for the data.
        if (hadInput && in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 &&
            in[1].cbBuffer <= pending.size()) {
            // Keeps only the unused tail. Example: with 100 bytes pending and an extra of 20, the
            // first 80 are erased and the last 20 remain.
            pending.erase(0, pending.size() - in[1].cbBuffer);
        } else if (hadInput) {
            // SChannel used all of the input.
            pending.clear();
        }
        if (status == SEC_E_OK) {
            break;
        }
        // The server asks for a client certificate, but SCH_CRED_NO_DEFAULT_CREDS supplies none,
        // so the handshake stops here.
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            error = L"the server " + target + L" asks for a client certificate";
            return false;
        }
        // Unused bytes left over are processed first; the network is read only when pending is
        // empty.
        if (status == SEC_I_CONTINUE_NEEDED && pending.empty() && !ReceiveMore(error)) {
            return false;
        }
    }
    return true;
}

bool TlsStream::Impl::Handshake(const std::wstring& host, std::wstring& error) {
    // The platform validates the chain and the name: no manual validation flag.
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // TLS 1.2 or newer with strong ciphers only; revocation is checked, but an unreachable
    // revocation server is no reason to refuse.
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
    // SCH_CRED_AUTO_CRED_VALIDATION lets SChannel check the chain during the handshake, and the
    // revocation flags make an unknown or offline revocation state no reason to fail.
    cred.dwFlags = SCH_CRED_AUTO_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO |
                   SCH_CRED_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | SCH_CRED_IGNORE_NO_REVOCATION_CHECK |
                   SCH_CRED_IGNORE_REVOCATION_OFFLINE;
    TimeStamp expiry{};
    SECURITY_STATUS status =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                  &cred, nullptr, nullptr, credentials.Fill(), &expiry);
    if (status != SEC_E_OK) {
        error = L"TLS credentials unavailable (SChannel " + Hex(status) + L")";
        return false;
    }
    // Marked only after success, so Reset frees a handle only when one was really acquired.
    credentials.SetValid();

    target = host;
    if (!Negotiate(true, error)) {
        return false;
    }
    // The header, trailer and maximum message sizes are what Send uses to lay out each record.
    status = QueryContextAttributesW(context.Get(), SECPKG_ATTR_STREAM_SIZES, &sizes);
    if (status != SEC_E_OK) {
        error = L"TLS stream sizes unavailable (SChannel " + Hex(status) + L")";
        return false;
    }
    return VerifyPeer(host, error);
}

// Windows' SChannel has refused a bad certificate already; Wine's completes the handshake with any.
// The platform's own chain and name check here makes both refuse it.
bool TlsStream::Impl::VerifyPeer(const std::wstring& host, std::wstring& error) {
    CertContext cert;
    SECURITY_STATUS status =
        QueryContextAttributesW(context.Get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, cert.Out());
    if (status != SEC_E_OK || !cert.Get()) {
        error = L"the server sent no certificate (SChannel " + Hex(status) + L")";
        return false;
    }
    // The chain must allow server authentication.
    LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
    CertChain chain;
    // Builds the chain from the certificate and the certificates the server sent (its hCertStore),
    // asking for the server-authentication usage. Revocation is checked for every certificate
    // except the root.
    if (!CertGetCertificateChain(nullptr, cert.Get(), nullptr, cert.Get()->hCertStore, &chainPara,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, chain.Out())) {
        error = L"the server certificate cannot be checked (" + Hex(static_cast<long>(GetLastError())) + L")";
        return false;
    }
    // Copied because pwszServerName takes a non-const pointer.
    std::wstring name = host;
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = name.data();
    // A revocation server out of reach is no verdict; a revoked certificate is refused below.
    ssl.fdwChecks = kIgnoreUnknownRevocation;
    CERT_CHAIN_POLICY_PARA policyPara{};
    policyPara.cbSize = sizeof policyPara;
    // Revocation states that are unknown do not fail the policy; a proven revocation is caught by
    // the CERT_TRUST_IS_REVOKED test below.
    policyPara.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
    policyPara.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS policyStatus{};
    policyStatus.cbSize = sizeof policyStatus;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.Get(), &policyPara, &policyStatus)) {
        error = L"the server certificate cannot be checked (" + Hex(static_cast<long>(GetLastError())) + L")";
        return false;
    }
    // A nonzero dwError means the policy refused the chain or the name, for example a certificate
    // issued for another host.
    if (policyStatus.dwError != 0) {
        error = L"the server certificate of " + host + L" is not trusted (certificate error " +
                Hex(static_cast<long>(policyStatus.dwError)) + L")";
        certificateRejected = true;
        return false;
    }
    if (chain.Get()->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED) {
        error = L"the server certificate of " + host + L" is revoked";
        certificateRejected = true;
        return false;
    }
    // A certificate not meant for servers passes the SSL policy on some platforms: the usage asked
    // for above is checked here.
    if (chain.Get()->TrustStatus.dwErrorStatus & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) {
        error = L"the server certificate of " + host + L" is not valid for server authentication";
        certificateRejected = true;
        return false;
    }
    return true;
}

// Decrypts whole records from pending into plain; reads more from the network when none is whole.
bool TlsStream::Impl::Decrypt(std::wstring& error) {
    // Tries to decrypt only when encrypted bytes are pending; otherwise, and after an incomplete
    // record, it reads more from the socket.
    for (;;) {
        if (!pending.empty()) {
            // Decryption happens in place: SChannel rewrites these buffers into header, data,
            // trailer and extra, and the data and extra pointers point into pending.
            SecBuffer buffers[4] = {
                {static_cast<unsigned long>(pending.size()), SECBUFFER_DATA, pending.data()},
                {0, SECBUFFER_EMPTY, nullptr},
                {0, SECBUFFER_EMPTY, nullptr},
                {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            const SECURITY_STATUS status = DecryptMessage(context.Get(), &desc, 0, nullptr);
            if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE) {
                // The extra bytes are copied out before pending is replaced, because they point
                // into pending.
                std::string extra;
                bool gotData = false;
                for (const SecBuffer& b : buffers) {
                    if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
                        plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
                        gotData = true;
                    } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
                        extra.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
                    }
                }
                // Plain text is already copied into plain, so pending can now be replaced by the
                // unused tail, or emptied when there is none.
                pending = std::move(extra);
                // Handshake messages arrived after the handshake; Negotiate processes them from
                // the remaining pending bytes.
                if (status == SEC_I_RENEGOTIATE && !Negotiate(false, error)) {
                    return false;
                }
                if (gotData) {
                    return true;
                }
                continue; // a record without data, such as a session ticket
            }
            // The server sent its close notification.
            if (status == SEC_I_CONTEXT_EXPIRED) {
                error = L"the server closed the TLS session";
                return false;
            }
            // Only SEC_E_INCOMPLETE_MESSAGE falls through to read more bytes.
            if (status != SEC_E_INCOMPLETE_MESSAGE) {
                error = L"TLS decryption failed (SChannel " + Hex(status) + L")";
                return false;
            }
        }
        if (!ReceiveMore(error)) {
            return false;
        }
    }
}

// Creates an Impl at once, so IsOpen and LocalAddressLiteral always have one to consult.
TlsStream::TlsStream() : impl_(std::make_unique<Impl>()) {}

TlsStream::~TlsStream() {
    Close();
}

bool TlsStream::Connect(const std::wstring& host, int port) {
    Close();
    error_.clear();
    certificateRejected_ = false;
    // Each attempt gets a new Impl with its own Winsock session and empty buffers. The earlier one
    // was closed by Close just above and is destroyed here. The deadline from SetDeadline is
    // copied in.
    impl_ = std::make_unique<Impl>();
    impl_->deadline = deadline_;
    if (!impl_->winsock.Ok()) {
        error_ = L"Winsock is unavailable";
        return false;
    }
    if (host.empty()) {
        error_ = L"no server name";
        return false;
    }
    // On failure the socket is closed at once; the context and credentials stay until the next
    // Close or the destructor.
    if (!impl_->ConnectSocket(host, port, error_) || !impl_->Handshake(host, error_)) {
        certificateRejected_ = impl_->certificateRejected;
        impl_->socket.Reset();
        return false;
    }
    impl_->open = true;
    return true;
}

bool TlsStream::IsOpen() const {
    return impl_ && impl_->open;
}

bool TlsStream::Send(std::string_view data) {
    if (!IsOpen()) {
        error_ = L"not connected";
        return false;
    }
    Impl& s = *impl_;
    // One buffer is reused for every record, and each record carries at most cbMaximumMessage
    // bytes of data. Example: with a maximum of 16384, a 40000-byte send goes out as 16384, 16384
    // and 7232 bytes.
    const size_t chunk = s.sizes.cbMaximumMessage;
    std::vector<char> record(s.sizes.cbHeader + chunk + s.sizes.cbTrailer);
    while (!data.empty()) {
        const size_t n = std::min(chunk, data.size());
        std::memcpy(record.data() + s.sizes.cbHeader, data.data(), n);
        SecBuffer buffers[4] = {
            {s.sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
            {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + s.sizes.cbHeader},
            {s.sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + s.sizes.cbHeader + n},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = EncryptMessage(s.context.Get(), 0, &desc, 0);
        if (status != SEC_E_OK) {
            error_ = L"TLS encryption failed (SChannel " + Hex(status) + L")";
            s.open = false;
            return false;
        }
        // Lengths are read back after EncryptMessage, because SChannel may shorten the trailer it
        // actually writes.
        if (!s.SendRaw(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer,
                       error_)) {
            s.open = false;
            return false;
        }
        data.remove_prefix(n);
    }
    return true;
}

void TlsStream::SetDeadline(unsigned ms_from_now) {
    // Stored as an absolute tick count. It is applied to the live Impl here, and Connect copies it
    // into every new Impl.
    deadline_ = ms_from_now == 0 ? 0 : GetTickCount64() + ms_from_now;
    if (impl_)
        impl_->deadline = deadline_;
}

bool TlsStream::ReadLine(std::string& line, size_t max_bytes) {
    if (!IsOpen()) {
        error_ = L"not connected";
        return false;
    }
    Impl& s = *impl_;
    // searched skips bytes already checked for a newline when more data arrives.
    size_t searched = 0;
    for (;;) {
        const size_t nl = s.plain.find('\n', searched);
        if (nl != std::string::npos) {
            size_t end = nl;
            // Removes one CR before the LF; a line that ends in a bare LF is accepted as well.
            if (end > 0 && s.plain[end - 1] == '\r') {
                --end;
            }
            // Example: when plain holds "250 OK\r\n354", line becomes "250 OK" and plain keeps
            // "354".
            line.assign(s.plain, 0, end);
            s.plain.erase(0, nl + 1);
            return true;
        }
        searched = s.plain.size();
        // Checked before each further decrypt; the connection fails once more than max_bytes are
        // buffered without a newline.
        if (s.plain.size() > max_bytes) {
            error_ = L"the server sent an overlong line";
            s.open = false;
            return false;
        }
        if (!s.Decrypt(error_)) {
            s.open = false;
            return false;
        }
    }
}

void TlsStream::Close() {
    if (!impl_) {
        return;
    }
    Impl& s = *impl_;
    // The close notification is attempted only on an open connection with a live context.
    if (s.open && s.context.Valid()) {
        DWORD type = SCHANNEL_SHUTDOWN;
        // The SCHANNEL_SHUTDOWN control token makes the following InitializeSecurityContextW call
        // produce the close alert.
        SecBuffer in{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &in};
        if (ApplyControlToken(s.context.Get(), &inDesc) == SEC_E_OK) {
            ContextBuffer token;
            SecBufferDesc outDesc{SECBUFFER_VERSION, 1, token.Get()};
            DWORD attributes = 0;
            TimeStamp expiry{};
            const SECURITY_STATUS status =
                InitializeSecurityContextW(s.credentials.Get(), s.context.Get(), nullptr, kContextFlags, 0, 0,
                                           nullptr, 0, nullptr, &outDesc, &attributes, &expiry);
            if (!FAILED(status) && token.Get()->cbBuffer > 0 && token.Get()->pvBuffer) {
                std::wstring ignored;
                // A failed send is ignored, because the connection is being torn down anyway.
                s.SendRaw(static_cast<const char*>(token.Get()->pvBuffer), token.Get()->cbBuffer, ignored);
            }
        }
    }
    s.open = false;
    // The socket is closed before the context and credentials are released.
    s.socket.Reset();
    s.context.Reset();
    s.credentials.Reset();
}

// Returns the loopback literal when there is no Impl or getsockname fails, for example before
// Connect.
std::string TlsStream::LocalAddressLiteral() const {
    sockaddr_storage address{};
    int length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    if (!impl_ || getsockname(impl_->socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return "[127.0.0.1]";
    }
    if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
        // IPv6 addresses take the "[IPv6:...]" address-literal form of SMTP, while IPv4 addresses
        // are only bracketed.
        return std::string("[IPv6:") + text + "]";
    }
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    return std::string("[") + text + "]";
}

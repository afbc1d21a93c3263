"""A real SMTP server for the mail tests (aiosmtpd on 127.0.0.1).

Usage: smtp_server.py LOG USER PASSWORD [--starttls CERT KEY | --implicit CERT KEY]

Listens on a free port and prints "PORT <n>" once it accepts connections.
Writes one line per command it is given to LOG ("> EHLO host", "> STARTTLS",
"> AUTH LOGIN <user>"), and after each accepted message the envelope and
the message bytes, so the test can compare them.
"""
import asyncio
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

log_path, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
mode = sys.argv[4] if len(sys.argv) > 4 else ""


def log(text):
    with open(log_path, "ab") as out:
        out.write(text)


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[5], sys.argv[6])
    return context


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
          and auth_data.login == user and auth_data.password == password)
    log(b"> AUTH " + mechanism.encode() + b" " + (auth_data.login if ok else b"refused") + b"\n")
    # handled=False: aiosmtpd sends its own 535 on a refusal.
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        log(b"MAIL FROM " + envelope.mail_from.encode() + b"\n")
        log(b"RCPT TO " + b",".join(r.encode() for r in envelope.rcpt_tos) + b"\n")
        encrypted = session.ssl or server.transport.get_extra_info("ssl_object")
        log(b"TLS " + (b"yes" if encrypted else b"no") + b"\n")
        log(b"CONTENT-BEGIN\n" + envelope.original_content + b"CONTENT-END\n")
        return "250 OK"


class LoggingSMTP(SMTP):
    def _log_command(self, name, arg):
        log(b"> " + name.encode() + (b" " + arg.encode() if arg else b"") + b"\n")

    async def smtp_EHLO(self, arg):
        self._log_command("EHLO", arg)
        return await super().smtp_EHLO(arg)

    async def smtp_HELO(self, arg):
        self._log_command("HELO", arg)
        return await super().smtp_HELO(arg)

    async def smtp_STARTTLS(self, arg):
        self._log_command("STARTTLS", arg)
        return await super().smtp_STARTTLS(arg)

    async def smtp_RSET(self, arg):
        self._log_command("RSET", arg)
        return await super().smtp_RSET(arg)

    async def smtp_MAIL(self, arg):
        self._log_command("MAIL", arg)
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        self._log_command("RCPT", arg)
        return await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        self._log_command("DATA", arg)
        return await super().smtp_DATA(arg)

    async def smtp_QUIT(self, arg):
        self._log_command("QUIT", arg)
        return await super().smtp_QUIT(arg)


async def main():
    starttls = tls_context() if mode == "--starttls" else None
    implicit = tls_context() if mode == "--implicit" else None
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: LoggingSMTP(Handler(), authenticator=authenticate, auth_require_tls=False,
                            require_starttls=False, tls_context=starttls),
        host="127.0.0.1", port=0, ssl=implicit)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())

"""A certificate authority that only the test rig trusts, made anew for each run."""

import atexit
import datetime
import functools
import ipaddress
import shutil
import ssl
import tempfile
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.serialization import Encoding, NoEncryption, PrivateFormat


@functools.cache
def _folder() -> Path:
    folder = tempfile.mkdtemp(prefix="tallowick-tls-")
    atexit.register(shutil.rmtree, folder)
    return Path(folder)


@functools.cache
def _key(name: str):
    return ec.generate_private_key(ec.SECP256R1())


def _certificate(subject: str, issuer: str, extension) -> bytes:
    now = datetime.datetime.now(datetime.UTC)
    builder = x509.CertificateBuilder(
        issuer_name=x509.Name.from_rfc4514_string(f"CN={issuer}"),
        subject_name=x509.Name.from_rfc4514_string(f"CN={subject}"),
        public_key=_key(subject).public_key(),
        serial_number=x509.random_serial_number(),
        not_valid_before=now - datetime.timedelta(days=1),
        not_valid_after=now + datetime.timedelta(days=1),
    ).add_extension(extension, critical=True)
    return builder.sign(_key(issuer), hashes.SHA256()).public_bytes(Encoding.PEM)


@functools.cache
def ca_file() -> Path:
    path = _folder() / "ca.pem"
    path.write_bytes(_certificate("trusted", "trusted", x509.BasicConstraints(True, None)))
    return path


@functools.cache
def server_context(issuer="trusted", address="127.0.0.1") -> ssl.SSLContext:
    """With another `issuer` or `address`, a certificate that clients must refuse."""
    numeric = address[0].isdigit()
    name = x509.IPAddress(ipaddress.ip_address(address)) if numeric else x509.DNSName(address)
    names = x509.SubjectAlternativeName([name])
    key = _key("server").private_bytes(Encoding.PEM, PrivateFormat.PKCS8, NoEncryption())
    path = _folder() / f"{issuer}-{address}.pem"
    path.write_bytes(key + _certificate("server", issuer, names))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(path)
    return context

#!/bin/sh
# Runs the trusted-certificate test: makes a self-signed certificate and lets the system trust it
# inside a private mount namespace only. libcurl-gnutls reads only the system's certificate
# store, so a bundle with the certificate added is bind-mounted over the store's bundle there.
# Exits 77 (skipped) where a mount namespace cannot be made.
set -eu
test_program="$1"
system_bundle=/etc/ssl/certs/ca-certificates.crt

unshare -m true 2>/dev/null || { echo "no mount namespace here: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cat "$system_bundle" "$work/cert.pem" > "$work/bundle.crt"

export KV_TEST_TLS_CERT="$work/cert.pem" KV_TEST_TLS_KEY="$work/key.pem"
unshare -m sh -c 'mount --bind "$1" "$2" && exec "$3" --gtest_also_run_disabled_tests --gtest_filter=Https.DISABLED_TrustedCertificateDelivers' \
    sh "$work/bundle.crt" "$system_bundle" "$test_program"

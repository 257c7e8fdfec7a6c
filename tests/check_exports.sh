#!/usr/bin/env bash
# Fails when the shared library exports anything but OVWidget and Exception,
# or when its SONAME is not the expected one (the second argument).
set -euo pipefail
lib=$1
expected_soname=$2
symbols=$(nm -D --defined-only --demangle "$lib" | cut -d' ' -f3-)
unexpected=$(printf '%s\n' "$symbols" |
    grep -vE '^((typeinfo|typeinfo name|vtable) for |non-virtual thunk to )?ov::(OVWidget|Exception)(::|$)' || true)
if [ -n "$unexpected" ]; then
    echo "unexpected exported symbols:"
    printf '%s\n' "$unexpected"
    exit 1
fi
for needed in 'ov::OVWidget::OVWidget()' 'ov::Exception::getCode() const' 'vtable for ov::OVWidget'; do
    printf '%s\n' "$symbols" | grep -qxF "$needed" || { echo "missing export: $needed"; exit 1; }
done
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
if [ "$soname" != "$expected_soname" ]; then
    echo "SONAME is '$soname', expected '$expected_soname'"
    exit 1
fi
echo "exports ok, SONAME $soname"

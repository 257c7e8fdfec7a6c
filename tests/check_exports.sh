#!/usr/bin/env bash
# Fails when the shared library exports anything but OVWidget and Exception.
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only --demangle "$lib" | cut -d' ' -f3-)
unexpected=$(printf '%s\n' "$symbols" |
    grep -vE '^((typeinfo|typeinfo name|vtable) for )?ov::(OVWidget|Exception)(::|$)' || true)
if [ -n "$unexpected" ]; then
    echo "unexpected exported symbols:"
    printf '%s\n' "$unexpected"
    exit 1
fi
for needed in 'ov::OVWidget::OVWidget()' 'ov::Exception::getCode() const' 'vtable for ov::OVWidget'; do
    printf '%s\n' "$symbols" | grep -qxF "$needed" || { echo "missing export: $needed"; exit 1; }
done
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
case "$soname" in
    libOrvaneEngineWidget.so.[0-9]*) ;;
    *) echo "unexpected SONAME: '$soname'"; exit 1 ;;
esac
echo "exports ok, SONAME $soname"

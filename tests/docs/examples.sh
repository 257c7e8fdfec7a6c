#!/usr/bin/env bash
# Builds the code of README.md and docs/*.md against the installed library,
# so that what a reader copies compiles. Every ```cpp block says what it is
# on the line before it:
#
#   <!-- compile: program -->   a whole program, built and linked as it is
#   <!-- compile: file -->      declarations at namespace scope
#   <!-- compile: host -->      statements of a host, which has `widget`
#                               (ov::OVWidget&), `view` (ov::OVWidget*),
#                               `window` (QMainWindow&), `document`, `frames`
#                               (QLabel*), `bar` (QStatusBar*)
#   <!-- compile: listener -->  members of a listener class
#
# The fragments see tests/docs/prelude.h. In the Qt 6 tree the README's own
# CMake project (<!-- compile: cmake -->) and its pkg-config line
# (<!-- compile: shell -->) build its program as well, as written.
#
#   examples.sh SOURCE_DIR TREE WORK_DIR QT_MAJOR
set -euo pipefail
src=$1 tree=$2 work=$3 qt=$4
ov_src=$src
# fail, quietly
. "$src/tests/package/common.sh"

package=$(package_of "$qt")
rm -rf "$work"
mkdir -p "$work/project" "$work/readme"
prefix=$work/prefix
quietly "$work/install.log" cmake --install "$tree" --prefix "$prefix"

pages=("$src/README.md" "$src"/docs/*.md)
# One translation unit per page, each block in a namespace of its own; a
# program, a CMake project or a shell line goes to a file of its own.
for page in "${pages[@]}"; do
    rel=${page#"$src"/}
    name=$(tr -c 'A-Za-z0-9\n' '_' <<<"${rel%.md}")
    awk -v rel="$rel" -v name="$name" -v out="$work/project" -v readme="$work/readme" '
        function emit(line) { print line > unit }
        BEGIN { unit = out "/" name ".cpp"; print "#include \"prelude.h\"" > unit }
        !inside && /^ *```/ {
            fence = $0
            sub(/```.*/, "", fence)
            indent = length(fence)
            lang = $0
            sub(/^ *```/, "", lang)
            if (lang != "cpp" && !(marker == "cmake" && lang == "cmake") &&
                !(marker == "shell" && lang == "sh")) {
                skip = 1
            } else if (marker == "") {
                printf "%s:%d: a %s block without <!-- compile: ... -->\n", rel, NR, lang > "/dev/stderr"
                bad = 1
                skip = 1
            } else {
                skip = 0
            }
            inside = 1
            kind = marker
            start = NR
            if (skip) next
            if (kind == "program") {
                file = out "/" name "_" NR "_program.cpp"
                print file >> (out "/programs")
                if (rel == "README.md" && !readme_program) {
                    readme_program = 1
                    copy = readme "/myhost.cpp"
                } else {
                    copy = ""
                }
                printf "#line %d \"%s\"\n", NR + 1, rel > file
            } else if (kind == "cmake") {
                file = readme "/CMakeLists.txt"
            } else if (kind == "shell") {
                file = readme "/build.sh"
            } else if (kind == "file") {
                emit(sprintf("namespace docs_%d {", NR))
                emit(sprintf("#line %d \"%s\"", NR + 1, rel))
            } else if (kind == "host") {
                emit(sprintf("namespace docs_%d {", NR))
                emit("[[maybe_unused]] void example(ov::OVWidget& widget, QMainWindow& window,")
                emit("                              Document& document, QLabel* frames, QStatusBar* bar) {")
                emit("    [[maybe_unused]] ov::OVWidget* view = &widget;")
                emit("    (void)window; (void)document; (void)frames; (void)bar;")
                emit("    {")
                emit(sprintf("#line %d \"%s\"", NR + 1, rel))
            } else if (kind == "listener") {
                emit(sprintf("namespace docs_%d {", NR))
                emit("class Listener : public DocsListener {")
                emit("public:")
                emit(sprintf("#line %d \"%s\"", NR + 1, rel))
            } else {
                printf "%s:%d: unknown block kind \"%s\"\n", rel, NR, kind > "/dev/stderr"
                bad = 1
                skip = 1
            }
            next
        }
        inside && /^ *```[ \t]*$/ {
            inside = 0
            marker = ""
            if (skip) next
            if (kind == "host") { emit("    }"); emit("}"); emit("}") }
            else if (kind == "listener") { emit("};"); emit("}") }
            else if (kind == "file") emit("}")
            else close(file)
            next
        }
        inside {
            if (skip) next
            line = $0
            # The block as the reader sees it, without the indentation of
            # the list item it sits in.
            if (substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1)
            if (kind == "program" || kind == "cmake" || kind == "shell") {
                print line > file
                if (copy != "") print line > copy
            } else {
                emit(line)
            }
            next
        }
        /<!-- compile: [a-z]+ -->/ {
            marker = $0
            sub(/.*<!-- compile: /, "", marker)
            sub(/ -->.*/, "", marker)
            next
        }
        /[^ \t]/ { marker = "" }
        END {
            if (inside) { printf "%s:%d: the block never ends\n", rel, start > "/dev/stderr"; bad = 1 }
            exit bad
        }
    ' "$page" || fail "$rel: blocks that cannot be built as marked"
done

# Guards against extracting nothing: the README has its program, its CMake
# project and its pkg-config line.
[ -s "$work/readme/myhost.cpp" ] || fail "README.md: no program block"
[ -s "$work/readme/CMakeLists.txt" ] || fail "README.md: no CMake project block"
[ -s "$work/readme/build.sh" ] || fail "README.md: no pkg-config block"

cp "$src/tests/docs/prelude.h" "$work/project/"
{
    echo "cmake_minimum_required(VERSION 3.16)"
    echo "project(docs_examples CXX)"
    echo "set(CMAKE_CXX_STANDARD 17)"
    echo "set(CMAKE_AUTOMOC ON)"
    echo "find_package($package 1 CONFIG REQUIRED)"
    echo "add_library(fragments OBJECT prelude.h"
    for page in "${pages[@]}"; do
        rel=${page#"$src"/}
        echo "    $(tr -c 'A-Za-z0-9\n' '_' <<<"${rel%.md}").cpp"
    done
    echo ")"
    echo "target_link_libraries(fragments PRIVATE OrvaneEngineWidget::OrvaneEngineWidget)"
    n=0
    while IFS= read -r program; do
        n=$((n + 1))
        echo "add_executable(program_$n $(basename "$program"))"
        echo "target_link_libraries(program_$n PRIVATE OrvaneEngineWidget::OrvaneEngineWidget)"
    done < <(cat "$work/project/programs" 2>/dev/null)
} >"$work/project/CMakeLists.txt"

jobs=${OV_JOBS:-4}
quietly "$work/project.log" cmake -S "$work/project" -B "$work/project/build" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
quietly "$work/project.log" cmake --build "$work/project/build" --parallel "$jobs"
echo "built the blocks of ${#pages[@]} pages and $(wc -l <"$work/project/programs") programs"

# The README's program as its reader builds it: the Qt 6 build has the names
# the README uses.
if [ "$qt" = 6 ]; then
    quietly "$work/readme.log" cmake -S "$work/readme" -B "$work/readme/build" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    quietly "$work/readme.log" cmake --build "$work/readme/build"
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$tree/CMakeCache.txt")
    (cd "$work/readme" &&
        PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig quietly "$work/readme-pkgconfig.log" bash -e build.sh)
    [ -x "$work/readme/myhost" ] || fail "README.md's pkg-config line made no myhost"
    echo "built the README's program with its CMake project and its pkg-config line"
fi

# What the benchmark scripts share; sourced after they set $cache.

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "inf"; else printf "%.1f", a / b }'; }

soffice=$(command -v soffice || command -v libreoffice || true)
profile="file://$cache/lo-profile"
office() { "$soffice" --headless --norestore --nolockcheck -env:UserInstallation="$profile" "$@"; }

# Writes COUNT plain-text documents FOLDER/PREFIX1.txt ... of growing length, for LibreOffice
# to turn into the documents a benchmark converts:  write_texts FOLDER COUNT PREFIX
write_texts() {
    local folder=$1 count=$2 prefix=$3 i p
    mkdir -p "$folder"
    for ((i = 1; i <= count; i++)); do
        {
            echo "Document $i"
            for ((p = 0; p < 5 + i % 40; p++)); do
                echo "Paragraph $p of document $i: the quick brown fox jumps over the lazy dog, $((i * 31 + p * 7)) times."
            done
        } > "$folder/$prefix$i.txt"
    done
}

# Sourced by the check scripts: `stage NAME COMMAND...` runs one stage, and
# says its time whether it passed or not, so a run shows where its time goes.
stage() {
    local name=$1 start=$SECONDS rc=0
    shift
    echo "== $name"
    "$@" || rc=$?
    if [ "$rc" -eq 0 ]; then
        echo "== stage $name: $((SECONDS - start)) s"
    else
        echo "== stage $name: $((SECONDS - start)) s, FAILED (exit $rc)"
    fi
    return "$rc"
}

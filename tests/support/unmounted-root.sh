#!/usr/bin/env bash
# unmounted-root.sh BUILD_DIR COMMAND...: runs COMMAND as root in a private
# mount namespace, changed into a root folder that is itself no mount point,
# as in a chroot or some containers: the mount table then has no entry for
# any folder on that root. The system's programs and BUILD_DIR are bound in
# at their own paths. Nothing stays mounted on the host.
set -euo pipefail
if [ -z "${UNMOUNTED_ROOT_INSIDE:-}" ]; then
    exec env UNMOUNTED_ROOT_INSIDE=1 unshare --mount --propagation private --fork "$0" "$@"
fi
BUILD=$1
shift
ROOT=$(mktemp -d /tmp/unmounted-root.XXXXXX)
trap 'rm -rf --one-file-system "$ROOT"' EXIT
mkdir -p "$ROOT"/{usr,etc,dev,proc,tmp,run} "$ROOT$BUILD"
chmod 1777 "$ROOT/tmp"
for link in bin sbin lib lib64; do
    [ -L "/$link" ] && ln -s "$(readlink "/$link")" "$ROOT/$link"
done
mount --rbind /usr "$ROOT/usr"
mount --rbind /etc "$ROOT/etc"
mount --rbind /dev "$ROOT/dev"
mount -t proc proc "$ROOT/proc"
mount --rbind "$BUILD" "$ROOT$BUILD"
status=0
chroot "$ROOT" /usr/bin/env TMPDIR=/tmp "$@" || status=$?
umount -R "$ROOT$BUILD" "$ROOT/proc" "$ROOT/dev" "$ROOT/etc" "$ROOT/usr"
exit $status

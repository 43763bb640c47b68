# Sourced by the end-to-end scripts that put nginx in front: start_nginx WEB PROBE_PATH starts nginx from
# WEB/nginx.conf, which the caller's write_nginx_conf PORT writes for a port, on a free port, and waits
# until PROBE_PATH answers there. Sets nginx_port and nginx_pid; the caller stops it.
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_bin" ] || { echo "nginx is not installed (Debian nginx-light)" >&2; exit 1; }

nginx_on_port() {
  local web=$1 probe=$2 port=$3
  write_nginx_conf "$port"
  "$nginx_bin" -p "$web" -c "$web/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port$probe" && return 0
    kill -0 "$nginx_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start_nginx() {
  local web=$1 probe=$2
  : >"$web/error.log"
  nginx_pid=
  for _ in 1 2 3 4 5; do
    nginx_port=$((20000 + RANDOM % 40000))
    nginx_on_port "$web" "$probe" "$nginx_port" && return 0
    kill "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  done
  cat "$web/error.log"
  echo "nginx did not start" >&2
  exit 1
}

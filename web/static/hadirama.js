// "Hari ini" keeps itself current: the class's table is fetched again every few seconds and put in
// place, so a scan at the gate shows without touching the phone.
(function () {
    var live = document.getElementById('live');
    if (!live || !window.fetch) return;
    var seconds = parseInt(live.getAttribute('data-refresh'), 10) || 3;
    function refresh() {
        var url = location.pathname + (location.search ? location.search + '&' : '?') + 'bagian=tabel';
        fetch(url, { credentials: 'same-origin', cache: 'no-store' })
            .then(function (r) {
                if (r.redirected || r.status !== 200) { location.reload(); return null; }
                return r.text();
            })
            .then(function (text) {
                if (text === null) return;
                var holder = document.createElement('div');
                holder.innerHTML = text;
                var fresh = holder.querySelector('#live');
                if (fresh) live.innerHTML = fresh.innerHTML;
            })
            .catch(function () { /* the school's network is back at the next try */ })
            .then(function () { setTimeout(refresh, seconds * 1000); });
    }
    setTimeout(refresh, seconds * 1000);
})();

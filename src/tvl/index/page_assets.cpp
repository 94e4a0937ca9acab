// The page's style and script. The script finds a diskette by the DOS name pattern of
// `tvl find`, whose script (dos::kNamePatternScript) the page holds before this one.
#include "index/page_assets.hpp"

namespace tvl::index {

const char* const kPageStyle = R"css(
body{font:15px/1.4 system-ui,sans-serif;margin:0;background:#f3f0e8;color:#222}
header{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;gap:.4em 1.2em;
align-items:center;padding:.6em 1em;background:#23395b;color:#fff}
h1{font-size:1.2em;margin:0}
#q{font:inherit;padding:.25em .5em;width:30em;max-width:80vw}
#count{margin:0}
main{display:grid;gap:1em;padding:1em}
article{background:#fff;border:1px solid #ccc;border-radius:6px;padding:.8em 1em;
content-visibility:auto;contain-intrinsic-size:auto 420px}
h2{font-size:1.1em;margin:0 0 .3em}
.m{font-size:.75em;background:#a33;color:#fff;border-radius:3px;padding:0 .4em;margin-left:.6em}
article img{float:left;max-width:100%;height:auto;border:1px solid #ddd;margin:0 1.2em .6em 0}
.t{clear:both}
.c{list-style:none;margin:.3em 0;padding:0;font-style:italic}
.bad{color:#a00;margin:.3em 0}
dl{display:grid;grid-template-columns:max-content 1fr;gap:0 1em;margin:.3em 0;font-size:.9em}
dt{color:#666}
dd{margin:0;overflow-wrap:anywhere}
.t ul{list-style:none;margin:0;padding-left:1.3em;
font:.9em/1.35 ui-monospace,"DejaVu Sans Mono",monospace}
.t>ul{padding-left:.4em}
.t i{display:inline-block;min-width:18ch;margin-right:1ch;color:#666;font-style:normal;
font-size:.9em}
li.hit{background:#ffe066}
)css";

const char* const kPageScript = R"js(
(function () {
  "use strict";
  var form = document.getElementById("search"), box = document.getElementById("q");
  var count = document.getElementById("count");
  var disks = document.querySelectorAll("article[data-image]");
  var noun = disks.length === 1 ? " diskette" : " diskettes";
  var index = null, marked = [], opened = [], current = null;

  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }

  // Each diskette's texts and files, folded, read once from the page itself: its heading
  // first, its comments, then the items of its tree, each file's name its item's last text.
  function build() {
    var started = performance.now();
    index = [];
    for (var i = 0; i < disks.length; i++) {
      var disk = disks[i], texts = [], items = [], names = [], dos = [];
      for (var part = disk.firstElementChild; part !== null; part = part.nextElementSibling) {
        if (part.tagName === "H2") {
          if (part.firstChild !== null) texts.push(dosFold(part.firstChild.textContent));
        } else if (part.className === "c") {
          for (var c = part.firstElementChild; c !== null; c = c.nextElementSibling)
            texts.push(dosFold(c.textContent));
        } else if (part.className === "t") {
          var found = part.getElementsByTagName("li");
          for (var k = 0; k < found.length; k++) {
            var item = found[k], last = item.lastChild, shown;
            if (last === null) continue;
            if (last.nodeType === 3) shown = last.nodeValue;
            else if (last.tagName === "DETAILS" && last.firstChild !== null)
              shown = last.firstChild.textContent.replace(/\/$/, "");
            else continue;
            items.push(item);
            names.push(dosFold(shown));
            dos.push(item.hasAttribute("title") ? dosFold(item.getAttribute("title")) : "");
          }
        }
      }
      index.push({ disk: disk, texts: texts, items: items, names: names, dos: dos });
    }
    count.setAttribute("data-index-ms", (performance.now() - started).toFixed(1));
  }

  function openAround(item, disk) {
    for (var up = item.parentElement; up !== null && up !== disk; up = up.parentElement) {
      if (up.tagName === "DETAILS" && !up.open) { up.open = true; opened.push(up); }
    }
  }

  function filter(query, started) {
    if (started === undefined) started = performance.now();
    current = query;
    for (var m = 0; m < marked.length; m++) marked[m].classList.remove("hit");
    for (var o = 0; o < opened.length; o++) opened[o].open = false;
    marked = []; opened = [];
    var test = query === "" ? null : dosNamePattern(query), shown = 0;
    for (var i = 0; i < index.length; i++) {
      var entry = index[i], show = test === null;
      if (test !== null) {
        for (var t = 0; t < entry.texts.length && !show; t++) show = test(entry.texts[t]);
        for (var f = 0; f < entry.names.length; f++) {
          if (test(entry.names[f]) || (entry.dos[f] !== "" && test(entry.dos[f]))) {
            var item = entry.items[f];
            item.classList.add("hit");
            marked.push(item);
            openAround(item, entry.disk);
            show = true;
          }
        }
      }
      if (entry.disk.hidden === show) entry.disk.hidden = !show;
      if (show) shown++;
    }
    count.textContent = test === null ? grouped(disks.length) + noun
                                      : grouped(shown) + " of " + grouped(disks.length) + noun;
    count.setAttribute("data-filter-ms", (performance.now() - started).toFixed(1));
    // The time until the filtered page has been drawn, as the user sees it.
    requestAnimationFrame(function () {
      setTimeout(function () {
        count.setAttribute("data-frame-ms", (performance.now() - started).toFixed(1));
      }, 0);
    });
  }

  function queryOfFragment() {
    var fragment = location.hash;
    if (fragment.indexOf("#q=") !== 0) return "";
    var text = fragment.slice(3).replace(/\+/g, " ");
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }
  function keepInFragment(query) {
    var fragment = query === "" ? "" : "#q=" + encodeURIComponent(query);
    try {
      history.replaceState(null, "", fragment === "" ? location.pathname + location.search
                                                     : fragment);
    } catch (e) {
      location.replace(fragment === "" ? "#" : fragment);
    }
  }

  form.hidden = false;
  form.addEventListener("submit", function (event) { event.preventDefault(); });
  box.addEventListener("input", function (event) {
    keepInFragment(box.value);
    filter(box.value, event.timeStamp);
  });
  window.addEventListener("hashchange", function () {
    var query = queryOfFragment();
    if (query === current) return;
    box.value = query;
    filter(query);
  });
  document.addEventListener("keydown", function (event) {
    if (event.key !== "/" || event.ctrlKey || event.metaKey || event.altKey) return;
    var active = document.activeElement;
    if (active !== null && (active.tagName === "INPUT" || active.tagName === "TEXTAREA" ||
                            active.isContentEditable)) return;
    event.preventDefault();
    box.focus();
    box.select();
  });
  build();
  var first = queryOfFragment();
  if (first !== "") { box.value = first; filter(first); }
})();
)js";

}  // namespace tvl::index

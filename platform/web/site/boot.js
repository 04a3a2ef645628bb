// The module's settings, read by kanafall.js (a file of its own: the page's policy runs no inline
// script).
var Module = {
  canvas: document.getElementById('game'),
  onRuntimeInitialized: function () {
    var loading = document.getElementById('loading');
    if (loading) loading.remove();
  },
  printErr: function (text) {
    console.warn(text);
  },
};

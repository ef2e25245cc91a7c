// The screen the page shows when the game cannot start or has stopped: what
// happened and what to do, in words for a parent. Also the watchdog that
// turns a start-up that went quiet into such a screen.
//
// Written in the oldest JavaScript the page has, so that a browser too old
// to read the other scripts still reads this one and is told so.
'use strict';

window.Zentrovik = (function () {
  var page = {};
  var shown = false;

  var anotherBrowser = 'Откройте игру в свежей версии Chrome, Firefox, Safari или Edge ' +
    'или установите игру на компьютер с Windows.';
  var ifItRepeats = 'Если это повторяется, откройте игру в свежей версии Chrome, Firefox, ' +
    'Safari или Edge или установите игру на компьютер с Windows.';

  // Each way the game can fail to start, as the parent sees it. A cause
  // with `retry` may pass on a second try, so the screen offers one.
  var causes = {
    'no-webassembly': {
      title: 'Этот браузер не может запустить игру',
      text: 'Он слишком старый, или в нём выключено то, на чём работает игра.',
      advice: anotherBrowser,
    },
    download: {
      title: 'Игра не загрузилась',
      text: 'Часть игры не пришла из интернета. Проверьте, что интернет работает, ' +
        'и нажмите «Попробовать ещё раз».',
      advice: ifItRepeats,
      retry: true,
    },
    crashed: {
      title: 'Игра остановилась из-за ошибки',
      text: 'Нажмите «Попробовать ещё раз», и игра начнётся заново.',
      advice: ifItRepeats,
      retry: true,
    },
    stalled: {
      title: 'Игра слишком долго не запускается',
      text: 'Проверьте, что интернет работает, и нажмите «Попробовать ещё раз».',
      advice: ifItRepeats,
      retry: true,
    },
  };

  function element(id) {
    return document.getElementById(id);
  }

  // Shows why the game cannot go on; `detail` is for whoever is asked for
  // help (a file, an error), and goes to the console too. Only the first
  // failure is shown: the ones after it are its consequences.
  page.fail = function (cause, detail) {
    var what = causes[cause] || causes.crashed;
    if (window.console) console.error('zentrovik: ' + cause + (detail ? ': ' + detail : ''));
    if (shown) return;
    shown = true;
    watchdog.stop();
    element('loading').hidden = true;
    element('ended').hidden = true;
    element('canvas').hidden = true;
    document.documentElement.classList.remove('lesson');
    element('failure-title').textContent = what.title;
    element('failure').textContent = what.text;
    element('failure-advice').textContent = what.advice;
    element('failure-detail').textContent = detail ? 'Для справки: ' + detail : '';
    element('retry').hidden = !what.retry;
    element('failed').hidden = false;
    element('retry').focus();
  };
  page.failed = function () {
    return shown;
  };

  // Start-up tells the watchdog each time it gets on (a file's bytes
  // arriving, a step done) how long the next quiet stretch may last; one
  // that lasts longer is a start-up that will not end. The first scene on
  // the screen ends its watch. A hidden page is not counted against the
  // game: the browser holds back its timers.
  var watchdog = {
    timer: 0,
    limit: 0,
    wait: function (milliseconds) {
      if (shown || watchdog.limit < 0) return;
      watchdog.limit = milliseconds;
      clearTimeout(watchdog.timer);
      if (document.hidden) return;
      watchdog.timer = setTimeout(function () {
        page.fail('stalled', 'nothing happened for ' + Math.round(milliseconds / 1000) + ' s');
      }, milliseconds);
    },
    stop: function () {
      clearTimeout(watchdog.timer);
      watchdog.limit = -1;
    },
  };
  document.addEventListener('visibilitychange', function () {
    if (watchdog.limit > 0) watchdog.wait(watchdog.limit);
  });
  page.watchdog = watchdog;
  // Until the start-up script says otherwise: it may not even be readable.
  watchdog.wait(20000);

  // The game's code breaking in a browser's callback reaches the page only
  // as an uncaught WebAssembly error.
  window.addEventListener('error', function (event) {
    var error = event.error;
    if (typeof WebAssembly === 'object' && error instanceof WebAssembly.RuntimeError) {
      page.fail('crashed', String(error));
    }
  });

  element('retry').addEventListener('click', function () {
    window.location.reload();
  });
  return page;
})();
